#pragma once

#include "comm/DeviceChannels.h"

#include <utility>
#include <vector>

// Declarative description of a regular effect module: one parameter group shown as a
// collapsible panel of rows. Texts are source strings of the "QObject" translation
// context (marked with QT_TRANSLATE_NOOP where the table is written).

struct EffectRowDef
{
    enum Kind { Int, Check, Combo, Double };
    // How the value is stored in the group image (4 bytes each unless bytes says otherwise).
    enum Codec {
        Plain,    // the value's own little-endian encoding
        MilliDb,  // int32 = value x 1000; read back divided by 1000, truncated
        Q30Round, // int32 = value x 2^30, nearest, halves away from zero; read back x 2^-30
        MilliDbRound, // real: int32 = value x 1000, nearest; read back divided by 1000
    };

    Kind kind = Int;
    const char* caption = "";
    int bytes = 4;
    double defaultValue = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 1.0;
    int decimals = 0;
    const char* unit = "";
    std::vector<std::pair<const char*, int>> items; // combo rows: text and code
    Codec codec = Plain;
};

struct EffectModuleDef
{
    int groupId = 0;
    const char* title = "";
    bool titleTranslated = true;
    const char* helpDoc = ""; // PDF in the help folder; empty: no help link
    int channel = DeviceChannel::kEffects; // every change sends the whole group on this channel
    bool resetButton = true;  // "reset" in the grid's first cell
    bool unitsTranslated = false;
    bool itemsTranslated = true;
    std::vector<EffectRowDef> rows;
};

// Row makers, so the tables read as one line per row.
EffectRowDef intRow(const char* caption, int defaultValue, int minimum, int maximum, const char* unit = "",
                     EffectRowDef::Codec codec = EffectRowDef::Plain);
EffectRowDef checkRow(const char* caption, int defaultValue);
EffectRowDef comboRow(const char* caption, int defaultValue, std::vector<std::pair<const char*, int>> items,
                       const char* unit = "");
EffectRowDef doubleRow(const char* caption, double defaultValue, double minimum, double maximum, double step,
                        int decimals, const char* unit = "", EffectRowDef::Codec codec = EffectRowDef::Plain);
