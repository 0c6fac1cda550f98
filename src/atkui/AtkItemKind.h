#pragma once

#include <QColor>
#include <QString>

namespace atkui {

// One editor item kind (what graph files store): how its node item looks. Several item
// kinds make the same node class with other arguments; the factory owns that part.
struct AtkItemKindSpec
{
    int kind = 0;
    const char* caption = "";
    int width = 0; // unscaled
    int height = 0;
    int inputCount = 0;
    int outputCount = 0;
    bool embedEditor = false;
    const char* inputLetters = "";  // one letter per input port, from port 0
    const char* outputLetters = ""; // one letter per output port, from port 0
};

constexpr int kFirstItemKind = 1;
constexpr int kLastItemKind = 58;

// The row of kind 1..58; null for any other number.
const AtkItemKindSpec* itemKindSpec(int kind);
QColor itemKindFill(int kind);
QColor itemKindBorder(int kind);

} // namespace atkui
