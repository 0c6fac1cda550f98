#pragma once

#include <QString>

// Plays one sound file during the touch training: close what is open, open a file,
// play it. Results are not reported; a file that cannot be played stays silent.
// The path travels as a value, never inside a command string. GUI thread only.
class MediaControl
{
public:
    virtual ~MediaControl() = default;

    // The installed control, or the one that plays through QtMultimedia.
    static MediaControl& instance();
    // Routes every later call to control (not owned); nullptr restores the real player.
    // Returns the control installed before.
    static MediaControl* install(MediaControl* control);

    virtual void close() = 0;
    virtual void open(const QString& path) = 0;
    virtual void play() = 0;
};
