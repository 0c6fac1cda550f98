// The log pane: time stamps, and a repeated line, or a repeated run of lines, counted
// instead of added again.
#include "app/LogLines.h"

#include <QPlainTextEdit>
#include <QtTest>

// QtTest runs the slots in the order they are declared, on one object, so m_now carries over from
// test to test. A test that compares stamps therefore sets it first. Only linesCarryTheirTime
// leans on the initial 10:00:00.000, which holds because it is the first slot and nothing has
// moved the clock yet.
class LogLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void linesCarryTheirTime();
    void repeatedLineIsCountedNotAdded();
    void differentLineEndsTheCount();
    void clearForgetsTheLastLine();
    void multiLineTextIsNeverFolded();
    void repeatedRunIsCountedOnItsLastLine_data();
    void repeatedRunIsCountedOnItsLastLine();

private:
    // The fake clock. It stands still until a test moves it, which is what makes the expected
    // stamps exact.
    QTime m_now{10, 0, 0, 0};
    QTime now() { return m_now; }
};

void LogLinesTest::linesCarryTheirTime()
{
    QPlainTextEdit edit;
    // The lambda captures this, not a time, so an m_now changed between two appends is seen by the
    // later one.
    LogLines lines(&edit, [this] { return now(); });
    lines.append(QStringLiteral("open port successed"));
    m_now = QTime(10, 0, 1, 250);
    lines.append(QStringLiteral("query version : 1.0.0.0, sdk SIM"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("10:00:00.000  open port successed\n"
                                                "10:00:01.250  query version : 1.0.0.0, sdk SIM"));
}

void LogLinesTest::repeatedLineIsCountedNotAdded()
{
    m_now = QTime(9, 0, 0);
    QPlainTextEdit edit;
    LogLines lines(&edit, [this] { return now(); });
    lines.append(QStringLiteral("open port successed"));
    // The clock moves before each append, so the twelve repeats arrive from 09:00:01 to 09:00:12.
    // The counted line must show the time of the latest one, 09:00:12, while the line before it
    // keeps 09:00:00.
    for (int i = 0; i < 12; ++i) {
        m_now = m_now.addSecs(1);
        lines.append(QStringLiteral("query resend failed"));
    }
    // A plain text edit holds one block per line: one for the opened port and one for all twelve
    // repeats.
    QCOMPARE(edit.document()->blockCount(), 2);
    QCOMPARE(edit.toPlainText(), QStringLiteral("09:00:00.000  open port successed\n"
                                                "09:00:12.000  query resend failed (repeated 12 times)"));
}

void LogLinesTest::differentLineEndsTheCount()
{
    m_now = QTime(8, 0, 0);
    QPlainTextEdit edit;
    LogLines lines(&edit, [this] { return now(); });
    lines.append(QStringLiteral("A"));
    lines.append(QStringLiteral("A"));
    lines.append(QStringLiteral("B"));
    // B lies between this A and the first two, so it starts a line of its own and must not raise
    // the count to 3.
    lines.append(QStringLiteral("A"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("08:00:00.000  A (repeated 2 times)\n"
                                                "08:00:00.000  B\n"
                                                "08:00:00.000  A"));
}

void LogLinesTest::clearForgetsTheLastLine()
{
    m_now = QTime(7, 0, 0);
    QPlainTextEdit edit;
    LogLines lines(&edit, [this] { return now(); });
    lines.append(QStringLiteral("A"));
    lines.clear();
    QVERIFY(edit.toPlainText().isEmpty());
    // The same text as before the clear. If only the widget were emptied and the last line still
    // remembered, this would be counted on a line that is gone.
    lines.append(QStringLiteral("A"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("07:00:00.000  A"));
}

void LogLinesTest::multiLineTextIsNeverFolded()
{
    m_now = QTime(6, 0, 0);
    QPlainTextEdit edit;
    LogLines lines(&edit, [this] { return now(); });
    lines.append(QStringLiteral("a\nb"));
    lines.append(QStringLiteral("a\nb"));
    // Two texts of two lines each: 2 * 2 = 4 blocks. Folding the second would leave 2.
    QCOMPARE(edit.document()->blockCount(), 4);
}

void LogLinesTest::repeatedRunIsCountedOnItsLastLine_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("shown"); // without the time stamps
    // One opening line and four tries of four texts make 17 appends. Within a try the two timeouts
    // fold into one line, so a try is shown as 3 lines, and the run is counted in shown lines, not
    // in appended texts.
    QStringList tries{"open port successed"};
    for (int i = 0; i < 4; ++i)
        tries << "command failed, timeout" << "command failed, timeout" << "query resend failed" << "reopen failed";
    QTest::newRow("offline tries") << tries
                                   << QStringList{"open port successed", "command failed, timeout (repeated 2 times)",
                                                  "query resend failed",
                                                  "reopen failed (last 3 lines repeated 4 times)"};
    QTest::newRow("two lines twice") << QStringList{"A", "B", "A", "B"}
                                     << QStringList{"A", "B (last 2 lines repeated 2 times)"};
    // Two full runs of A, B, C are folded. The third has only reached B, so its lines stay visible
    // until the run is complete.
    QTest::newRow("a run under way is shown")
        << QStringList{"A", "B", "C", "A", "B", "C", "A", "B"}
        << QStringList{"A", "B", "C (last 3 lines repeated 2 times)", "A", "B"};
    // The fifth text could begin a third run, but C comes where B was due, so both stay as lines.
    QTest::newRow("a broken run keeps its lines")
        << QStringList{"A", "B", "A", "B", "A", "C"}
        << QStringList{"A", "B (last 2 lines repeated 2 times)", "A", "C"};
    // The last line already carries the count of the run, so another B is added below it instead
    // of mixing two counts on one line.
    QTest::newRow("a counted line is not counted again") << QStringList{"A", "B", "A", "B", "B"}
                                                         << QStringList{"A", "B (last 2 lines repeated 2 times)", "B"};
    // The first A stands for two texts and the later A for one, so A, B and A, B are not the same
    // run.
    QTest::newRow("a run needs its repeats alike")
        << QStringList{"A", "A", "B", "A", "B"} << QStringList{"A (repeated 2 times)", "B", "A", "B"};
    QTest::newRow("several-line texts are no run") << QStringList{"a\nb", "c", "a\nb", "c"}
                                                   << QStringList{"a", "b", "c", "a", "b", "c"};
}

void LogLinesTest::repeatedRunIsCountedOnItsLastLine()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shown);
    // The clock is never moved here, so one fixed prefix fits each expected line.
    m_now = QTime(5, 0, 0);
    QPlainTextEdit edit;
    LogLines lines(&edit, [this] { return now(); });
    for (const QString& text : texts)
        lines.append(text);
    QStringList expected;
    for (const QString& line : shown)
        expected << QStringLiteral("05:00:00.000  ") + line;
    // The second line of a several-line text has no time stamp of its own.
    QString text = edit.toPlainText();
    // Gives the second half of "a\nb" the prefix that the expected list has everywhere. The other
    // rows have a capital B behind a stamp, so nothing in them matches.
    text.replace(QStringLiteral("\nb"), QStringLiteral("\n05:00:00.000  b"));
    QCOMPARE(text.split(QLatin1Char('\n')), expected);
}

QTEST_MAIN(LogLinesTest)
#include "tst_loglines.moc"
