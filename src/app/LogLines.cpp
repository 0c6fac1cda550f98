/*
 * Adds log texts to a text pane and folds repeats, with m_recent mirroring the pane's last blocks.
 * append first lets a counted run go on, then counts a repeat of the last line or adds a block,
 * and finally looks for a new run at the end. Blocks are added and removed in the pane and in
 * m_recent together, as the rewriting methods assume that both end alike.
 */
#include "app/LogLines.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

LogLines::LogLines(QPlainTextEdit* edit, Clock clock) : m_edit(edit), m_clock(std::move(clock)) {}

QString LogLines::lineText(const QTime& time, const QString& text, int count)
{
    QString line = time.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral("  ") + text;
    if (count > 1)
        line += QCoreApplication::translate("MainWindow", " (repeated %1 times)").arg(count);
    return line;
}

void LogLines::appendBlock(const QTime& time, const QString& text)
{
    m_edit->appendPlainText(lineText(time, text, 1));
    // A text of several lines is never folded: only the last block would be rewritten.
    m_recent.push_back(Block{text, 1, !text.contains(QLatin1Char('\n'))});
    // Sixteen blocks are enough: foldTail compares two runs of at most eight.
    while (m_recent.size() > size_t(2 * kMaxCycleLines))
        m_recent.pop_front();
}

void LogLines::removeLastBlocks(int count)
{
    QTextDocument* doc = m_edit->document();
    // The last block that stays: of 10 blocks with count 3 it is number 6, and 7 to 9 go.
    const QTextBlock keep = doc->findBlockByNumber(doc->blockCount() - count - 1);
    if (!keep.isValid())
        return;
    QTextCursor cursor(doc);
    // The end of the kept text, before its block separator, so the separator goes too and no empty
    // line remains.
    cursor.setPosition(keep.position() + keep.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    for (int i = 0; i < count && !m_recent.empty(); ++i)
        m_recent.pop_back();
}

void LogLines::rewriteLastBlock(const QString& line)
{
    QTextCursor cursor(m_edit->document()->lastBlock());
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

void LogLines::showCycle(const QTime& time)
{
    const Block& last = m_recent.back();
    QString line = lineText(time, last.text, last.count);
    line += QCoreApplication::translate("MainWindow", " (last %1 lines repeated %2 times)")
                .arg(m_cycle)
                .arg(m_cycleCount);
    rewriteLastBlock(line);
}

// Tries the shortest run first. After A B A B, k = 2 matches blocks 0 and 1 with 2 and 3; the
// second pair is removed and B is marked as repeated 2 times. Single lines are counted in append.
void LogLines::foldTail(const QTime& time)
{
    const int n = int(m_recent.size());
    for (int k = 2; k <= kMaxCycleLines && 2 * k <= n; ++k) {
        bool repeats = true;
        for (int i = 0; i < k && repeats; ++i) {
            const Block& first = m_recent[size_t(n - 2 * k + i)];
            const Block& second = m_recent[size_t(n - k + i)];
            repeats = first.foldable && second.foldable && first.text == second.text && first.count == second.count;
        }
        if (!repeats)
            continue;
        removeLastBlocks(k);
        // The run's lines stand for several now: they start no other fold.
        for (int i = 0; i < k; ++i)
            m_recent[size_t(n - 2 * k + i)].foldable = false;
        m_cycle = k;
        m_cycleCount = 2;
        m_tentative = 0;
        showCycle(time);
        return;
    }
}

// Matches a new line against the next one of the run. After a counted A B, another A is added
// tentatively; B completes the run, both blocks are removed and the count rises. If C comes
// instead, A stays as an ordinary line.
bool LogLines::continueCycle(const QTime& time, const QString& text)
{
    const int n = int(m_recent.size());
    const int start = n - m_tentative - m_cycle; // the run's first block
    if (start < 0 || text.contains(QLatin1Char('\n')))
        return false;
    const Block* expected = nullptr;
    if (m_tentative > 0) {
        Block& current = m_recent.back();
        const Block& model = m_recent[size_t(start + m_tentative - 1)];
        // Inside the run a line may itself be a counted one, so repeats are taken only up to the
        // count it has there.
        if (text == current.text && current.count < model.count) {
            ++current.count;
            rewriteLastBlock(lineText(time, text, current.count));
        } else if (current.count == model.count && m_tentative < m_cycle
                   && text == m_recent[size_t(start + m_tentative)].text) {
            expected = &m_recent[size_t(start + m_tentative)];
        } else {
            return false;
        }
    } else if (text == m_recent[size_t(start)].text) {
        expected = &m_recent[size_t(start)];
    } else {
        return false;
    }
    if (expected) {
        // Drops nothing at the front: a fold leaves at most 16 - m_cycle blocks and at most
        // m_cycle tentative ones follow, so start stays valid.
        appendBlock(time, text);
        ++m_tentative;
    }
    // Whole again: counted on the run's last line.
    if (m_tentative == m_cycle && m_recent.back().count == m_recent[size_t(start + m_cycle - 1)].count) {
        removeLastBlocks(m_tentative);
        m_tentative = 0;
        ++m_cycleCount;
        showCycle(time);
    }
    return true;
}

void LogLines::append(const QString& text)
{
    // An empty clock falls back to the system time.
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    if (m_cycle > 0) {
        if (continueCycle(now, text))
            return;
        m_cycle = 0;
        m_tentative = 0;
    }
    if (!m_recent.empty() && m_recent.back().foldable && m_recent.back().text == text) {
        Block& last = m_recent.back();
        ++last.count;
        rewriteLastBlock(lineText(now, text, last.count));
    } else {
        appendBlock(now, text);
    }
    foldTail(now);
}

void LogLines::clear()
{
    // The run's state goes with the text, since it refers to blocks that no longer exist.
    m_edit->clear();
    m_recent.clear();
    m_cycle = 0;
    m_cycleCount = 0;
    m_tentative = 0;
}
