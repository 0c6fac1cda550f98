#pragma once

#include "values/CurvePointsHolder.h"

#include <QPointF>
#include <QPointer>

#include <vector>

class DoubleValue;
class IntValue;
class QByteArray;
class Value;

namespace ui {
class WdrcConfigView;
}

// The points of a curve box as its value and its block see them: its own until its
// editor is made, then the editor's, and the last ones the editor held after it has
// gone with its page (the value lives on in the mode's registry). Fewer than two
// points form no curve: the initial points take their place, as in the editor.
class WdrcEditorPoints : public CurvePointsHolder
{
public:
    explicit WdrcEditorPoints(std::vector<QPointF> initial);
    std::vector<QPointF> points() const override;
    void setPoints(const std::vector<QPointF>& points) override;
    // The editor shows the points held so far, and holds them from now on.
    void attach(ui::WdrcConfigView* editor);
    // Takes the editor's points after a change made in the editor.
    void remember();

private:
    QPointer<ui::WdrcConfigView> m_editor;
    std::vector<QPointF> m_initial;
    std::vector<QPointF> m_last;
};

// The values of one WDRC curve box (the full DRC form's WDRC tabs).
struct WdrcCurveSlots
{
    IntValue* attackTime = nullptr;
    IntValue* releaseTime = nullptr;
    IntValue* rmsTime = nullptr;
    IntValue* detectMode = nullptr;
    IntValue* precision = nullptr;
    DoubleValue* inputGain = nullptr;
    DoubleValue* outputGain = nullptr;
    Value* pointsValue = nullptr;
    WdrcEditorPoints* points = nullptr; // lives as long as pointsValue
};

// The values of one channel box (the channel DRC form's WDRC tab).
struct ChannelWdrcSlots
{
    IntValue* attackTime = nullptr;
    IntValue* releaseTime = nullptr;
    IntValue* rmsTime = nullptr;
    IntValue* detectMode = nullptr;
    IntValue* curveMode = nullptr;
    DoubleValue* linearGain = nullptr;
    DoubleValue* mpo = nullptr;
    DoubleValue* crSmall = nullptr; // CR'
    DoubleValue* tkSmall = nullptr; // TK'
    DoubleValue* cr = nullptr;
    DoubleValue* tk = nullptr;
};

constexpr int kWdrcCurveBlockSize = 68;
constexpr int kChannelWdrcBlockSize = 48;
constexpr int kTwoPointRecordSize = 24;
constexpr int kWdrcCurveMaxPoints = 6;
constexpr float kWdrcMaxInput = 140.0f; // dB

// The 68-byte curve block: attack, release (u16), six points (x, y float32, unused
// zero), input and output gain (float32), point count, rms time, detect mode,
// precision, four zero bytes. Appended to out.
void writeWdrcBlock(const WdrcCurveSlots& parts, QByteArray& out);
// Reads 68 bytes at data + offset (the caller has checked them) into the parts; the
// editor gets the first min(count, 6) points. Points that are not numbers leave the
// editor's curve as it was.
void readWdrcBlock(const char* data, int offset, WdrcCurveSlots& parts);
// Whether readWdrcBlock may read the block: both gains taken by their values (finite,
// within range) and the points it would give the editor finite. Changes nothing.
bool wdrcBlockFits(const char* data, int offset, const WdrcCurveSlots& parts);

// The 48-byte channel block: attack, release, the corner points of the two-point
// curve (at most five), their count, rms time, detect mode, curve mode.
void writeChannelWdrcBlock(const ChannelWdrcSlots& parts, QByteArray& out);
// Reads back what the device keeps of a channel block: the time constants and modes.
void readChannelWdrcBlock(const char* data, int offset, ChannelWdrcSlots& parts);

// The 24-byte two-point record of the extra data: linear gain, mpo, CR', TK', CR, TK.
void writeTwoPointRecord(const ChannelWdrcSlots& parts, QByteArray& out);
// The six numbers of a record, checked: false when one is not finite; each is
// clamped to its row's range.
bool readTwoPointRecord(const char* data, int offset, double out[6]);
void applyTwoPointRecord(const double numbers[6], ChannelWdrcSlots& parts);

// The corner points of the two-point curve (single precision), at most five.
std::vector<QPointF> twoPointWdrcCurve(float linearGain, float tk1, float slope1, float tk2, float slope2,
                                       float maxInput, float mpo);
// twoPointWdrcCurve of a channel box's six values.
std::vector<QPointF> twoPointWdrcCurve(const ChannelWdrcSlots& parts);

// The six rows of the two-point box, in grid (and value-list) order.
struct TwoPointRow
{
    const char* caption;
    double defaultValue;
    double minimum;
    double maximum;
    double step;
    int decimals;
    const char* unit;
    int box;          // 0 main grid, 1 "small sound range params", 2 "large sound range params"
    int recordIndex;  // place of the number in the 24-byte record
};
const std::vector<TwoPointRow>& twoPointRows();
// The slot of a channel box that holds the record's number i.
DoubleValue*& twoPointSlot(ChannelWdrcSlots& parts, int recordIndex);
DoubleValue* twoPointSlot(const ChannelWdrcSlots& parts, int recordIndex);
