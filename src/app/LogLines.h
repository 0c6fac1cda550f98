#pragma once

#include <QString>
#include <QTime>

#include <deque>
#include <functional>

class QPlainTextEdit;

// The log pane's lines: each starts with the time it was added, and a line equal to
// the one before it is not added again but counted on that line
// ("... (repeated 12 times)"), so a failure that repeats every second cannot flood the pane.
// A run of a few lines that repeats as a whole (a device tried again and again) is
// counted the same way, on its last line ("... (last 3 lines repeated 5 times)").
class LogLines
{
public:
    using Clock = std::function<QTime()>;
    // The longest run of lines folded as one.
    static constexpr int kMaxCycleLines = 8;

    explicit LogLines(QPlainTextEdit* edit, Clock clock = &QTime::currentTime);

    void append(const QString& text);
    void clear();

    // "hh:mm:ss.zzz  text", and " (repeated N times)" for N > 1.
    static QString lineText(const QTime& time, const QString& text, int count);

private:
    struct Block
    {
        QString text;
        int count = 1;         // the line and its repeats
        bool foldable = true;  // one line, not part of a counted run
    };
    void appendBlock(const QTime& time, const QString& text);
    void removeLastBlocks(int count);
    void rewriteLastBlock(const QString& line);
    // Counts the tail as a run when its last blocks repeat the ones before them.
    void foldTail(const QTime& time);
    void showCycle(const QTime& time);
    // The line goes on the run being counted; false when it breaks the run.
    bool continueCycle(const QTime& time, const QString& text);

    QPlainTextEdit* m_edit;
    Clock m_clock;
    std::deque<Block> m_recent; // the pane's last lines, at most 2 * kMaxCycleLines
    int m_cycle = 0;            // blocks of the run being counted, 0 for none
    int m_cycleCount = 0;
    int m_tentative = 0;        // blocks since the run was last whole, matching its start
};
