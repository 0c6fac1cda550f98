#pragma once

#include <QtGlobal>

// The largest file of each format read in more than one place; a whole-file read
// stops there whatever the file claims its size is.
namespace FileLimits {

// A configuration image (firmware .bin, audio-toolkit configuration) is written to one
// flash range of the device, which is at most 16 MiB.
constexpr qint64 kConfigImageBytes = 16 * 1024 * 1024;

// A chip configuration or offline UI settings JSON: a few hundred groups and modes
// take some kilobytes; 4 MiB leaves room for any readme and mode list.
constexpr qint64 kSettingsJsonBytes = 4 * 1024 * 1024;

} // namespace FileLimits
