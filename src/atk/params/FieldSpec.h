#pragma once

#include <cstddef>

namespace atk {

// How a parameter value appears in its editor.
enum class RowKind {
    BypassCheck, // the "bypass" check box, which also recolours the node's item
    Check,       // any other check box
    Int,         // spin box with slider and range label
    Double,      // real spin box with slider and range label
    Combo,       // list of texts, each standing for a code
    None,        // a block field without a row
};

// A fixed-point form of a real value in the block.
enum class FieldCodec {
    Plain,     // float32 (or float64 for 8 bytes)
    MilliUnit, // int32 = value x 1000, rounded to nearest
    Q30,       // int32 = value x 2^30, rounded to nearest
};

struct ComboItem
{
    const char* text;
    int code;
};

// One value of a parameter block: its row and its place in the block.
struct FieldSpec
{
    const char* label;
    RowKind row;
    int bytes;
    double defaultValue;
    double min = 0;
    double max = 0;
    double step = 0;
    int decimals = 0;
    const char* unit = "";
    const ComboItem* items = nullptr;
    int itemCount = 0;
    FieldCodec codec = FieldCodec::Plain;
    // Numbers put into the label's %1 and %2 (-1: none).
    int arg1 = -1;
    int arg2 = -1;
    // A fixed text in the integer row's third column instead of the range label.
    const char* column2 = nullptr;
    // The editor page of the row, for editors laid out on tabs (-1: the main grid).
    int page = -1;

    constexpr FieldSpec withArgs(int a1, int a2 = -1) const
    {
        FieldSpec f = *this;
        f.arg1 = a1;
        f.arg2 = a2;
        return f;
    }
    constexpr FieldSpec onPage(int p) const
    {
        FieldSpec f = *this;
        f.page = p;
        return f;
    }
    constexpr FieldSpec withColumn2(const char* text) const
    {
        FieldSpec f = *this;
        f.column2 = text;
        return f;
    }
};

constexpr FieldSpec bypassField(int bytes = 4)
{
    return {"bypass", RowKind::BypassCheck, bytes, 0, 0, 1};
}
constexpr FieldSpec checkField(const char* label, int defaultValue, int bytes = 4)
{
    return {label, RowKind::Check, bytes, double(defaultValue), 0, 1};
}
constexpr FieldSpec intField(const char* label, int defaultValue, int min, int max, const char* unit = "",
                             int bytes = 4)
{
    return {label, RowKind::Int, bytes, double(defaultValue), double(min), double(max), 1, 0, unit};
}
constexpr FieldSpec realField(const char* label, double defaultValue, double min, double max, double step,
                              int decimals, const char* unit = "", FieldCodec codec = FieldCodec::Plain)
{
    return {label, RowKind::Double, 4, defaultValue, min, max, step, decimals, unit, nullptr, 0, codec};
}
template <size_t N>
constexpr FieldSpec comboField(const char* label, int defaultValue, const ComboItem (&items)[N], int bytes = 4)
{
    return {label, RowKind::Combo, bytes, double(defaultValue), 0, 0, 0, 0, "", items, int(N)};
}
constexpr FieldSpec hiddenField(const char* label, int defaultValue, int bytes = 4)
{
    return {label, RowKind::None, bytes, double(defaultValue)};
}

} // namespace atk
