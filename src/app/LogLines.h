#pragma once

#include <QString>
#include <QTime>

#include <functional>

class QPlainTextEdit;

// The log pane's lines: each starts with the time it was added, and a line equal to
// the one before it is not added again but counted on that line
// ("... (repeated 12 times)"), so a failure that repeats every second cannot flood the pane.
class LogLines
{
public:
    using Clock = std::function<QTime()>;

    explicit LogLines(QPlainTextEdit* edit, Clock clock = &QTime::currentTime);

    void append(const QString& text);
    void clear();

    // "hh:mm:ss.zzz  text", and " (repeated N times)" for N > 1.
    static QString lineText(const QTime& time, const QString& text, int count);

private:
    QPlainTextEdit* m_edit;
    Clock m_clock;
    QString m_last;
    int m_count = 0;
};
