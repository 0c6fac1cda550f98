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

void LogLines::append(const QString& text)
{
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    // A text of several lines is never folded: only the last block would be rewritten.
    if (m_count > 0 && text == m_last && !text.contains(QLatin1Char('\n'))) {
        ++m_count;
        QTextCursor cursor(m_edit->document()->lastBlock());
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(lineText(now, text, m_count));
        return;
    }
    m_last = text;
    m_count = 1;
    m_edit->appendPlainText(lineText(now, text, 1));
}

void LogLines::clear()
{
    m_edit->clear();
    m_last.clear();
    m_count = 0;
}
