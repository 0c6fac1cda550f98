#pragma once

#include "platform/MediaControl.h"

#include <QStringList>

// A media control for tests: records each call ("close", "open <path>", "play") and
// plays nothing. Installs itself while it lives and puts back the one it replaced.
class RecordingMediaControl : public MediaControl
{
public:
    RecordingMediaControl() : m_previous(install(this)) {}
    ~RecordingMediaControl() override { install(m_previous); }
    RecordingMediaControl(const RecordingMediaControl&) = delete;
    RecordingMediaControl& operator=(const RecordingMediaControl&) = delete;

    void close() override { m_calls << QStringLiteral("close"); }
    void open(const QString& path) override { m_calls << QStringLiteral("open ") + path; }
    void play() override { m_calls << QStringLiteral("play"); }

    const QStringList& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    QStringList m_calls;
    MediaControl* m_previous = nullptr;
};
