#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Everything a configuration image of the full profile says, checked and gathered without
// touching any mode or group. Applying it is a separate step (ConfigFile), so a corrupt
// image is refused before anything changes.
struct ConfigImageContent
{
    // What rebuilding the modes does, in file order.
    struct ModeStep
    {
        enum class Kind { AddMode, SetName, LoadGraph };
        Kind kind = Kind::AddMode;
        int seq = 0;         // AddMode
        unsigned index = 0;  // SetName, LoadGraph
        QString name;        // SetName
        int source = -1;     // LoadGraph: -1 the image, else an index into sections
        int pos = 0;         // LoadGraph: the content range in that source
        int end = 0;
    };

    struct Item
    {
        uint16_t groupId = 0;
        QByteArray image;
    };

    // A mode block, or one extra-data block (isExtra), in the order they are applied.
    struct ParamBlock
    {
        bool isExtra = false;
        uint16_t seq = 0;
        uint16_t groupId = 0;      // extra data only
        QByteArray extra;          // extra data only
        std::vector<Item> items;   // mode block only
    };

    struct CaseRecord
    {
        uint16_t seq = 0;
        uint16_t groupId = 0;
        std::vector<QByteArray> images;
        QStringList names;
    };

    QByteArray data;                 // the image itself
    QByteArray header;               // the 4 version bytes
    std::vector<QByteArray> sections; // each compressed section, uncompressed
    std::vector<ModeStep> modeSteps;
    int modeCount = 0;               // modes listed in mode tables
    int namedModes = 0;              // largest entry count of a mode-names block
    int graphCount = 0;
    std::vector<ParamBlock> params;  // sections first, then the image, each in file order
    std::vector<CaseRecord> cases;
    QStringList passwords;           // one per password block, in file order
    bool caseNamesCompressed = false;
};

// Checks and gathers a configuration image of the full profile.
class ConfigImageParser
{
public:
    // False, with a message in *error, at the first thing that is not sound: a frame
    // running past its data, a malformed table or case block, a name or image past its
    // block, a CRC mismatch, a section that does not decompress.
    static bool parse(const QByteArray& data, ConfigImageContent* content, QString* error);

    // Qt's compressed form (32-bit big-endian length, zlib stream). The four bytes
    // 00 00 00 00 are an empty section; anything that does not decompress to exactly
    // the stated length is corrupt.
    static bool uncompress(const QByteArray& compressed, QByteArray* out, QString* error);
};
