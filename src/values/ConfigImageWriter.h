#pragma once

#include <QByteArray>
#include <QString>

class ConfigBlockWriter;
struct ConfigImage;

// Writes the full profile of the configuration image: format byte, version, mode table,
// case index, mode blocks, case images and names, compressed section. A configuration
// that does not fit the layout's fields is refused with a message; the output is then
// left empty.
class ConfigImageWriter
{
public:
    // No modes gives an empty image.
    static bool write(const ConfigImage& image, QByteArray* out, QString* error);
    // The uncompressed section: password, mode names, extra data, graphs, and the case
    // names when they travel compressed.
    static bool writeSection(const ConfigImage& image, QByteArray* out, QString* error);
    // The case-names blocks of every group with cases, in case-index order.
    static bool writeCaseNames(const ConfigImage& image, ConfigBlockWriter& w);
};
