#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class ModeContext;

// What reading a configuration image does to the program that owns the modes (the
// audio-toolkit editor implements it). The reader calls these only after it has checked
// the whole image; checkPassword is the one call made while checking.
class ConfigFileLoaderActions
{
public:
    virtual ~ConfigFileLoaderActions() = default;

    // Creates an empty mode with this sequence number, after the existing ones.
    virtual void addMode(int seq) = 0;
    // Names the index-th mode; false when there is no such mode.
    virtual bool setModeName(unsigned index, const QString& name) = 0;
    // Rebuilds the index-th mode's graph from data[*pos, end) (one graph block's content).
    virtual bool loadModeGraph(unsigned index, const uchar* data, int* pos, int end) = 0;
    // The mode with this sequence number; empty when none.
    virtual std::shared_ptr<ModeContext> findMode(int seq) = 0;
    // True when the user may open a configuration protected by password. An
    // implementation compares what the user typed with passwordsMatch, and never logs or
    // shows either text.
    virtual bool checkPassword(const QString& password) = 0;

    // Compares two passwords in time that depends on their lengths only, not on where
    // they first differ.
    static bool passwordsMatch(const QString& expected, const QString& entered)
    {
        const QByteArray a = expected.toUtf8();
        const QByteArray b = entered.toUtf8();
        unsigned diff = unsigned(a.size() ^ b.size());
        const int n = a.size() > b.size() ? a.size() : b.size();
        for (int i = 0; i < n; ++i) {
            const unsigned x = i < a.size() ? uint8_t(a.at(i)) : 0u;
            const unsigned y = i < b.size() ? uint8_t(b.at(i)) : 0u;
            diff |= x ^ y;
        }
        return diff == 0;
    }
};
