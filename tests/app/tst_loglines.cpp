// The log pane: time stamps, and a repeated line counted instead of added again.
#include "app/LogLines.h"

#include <QPlainTextEdit>
#include <QtTest>

class LogLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void linesCarryTheirTime();
    void repeatedLineIsCountedNotAdded();
    void differentLineEndsTheCount();
    void clearForgetsTheLastLine();
    void multiLineTextIsNeverFolded();

private:
    QTime m_now{10, 0, 0, 0};
    QTime now() { return m_now; }
};

void LogLinesTest::linesCarryTheirTime()
{
    QPlainTextEdit edit;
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
    for (int i = 0; i < 12; ++i) {
        m_now = m_now.addSecs(1);
        lines.append(QStringLiteral("query resend failed"));
    }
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
    QCOMPARE(edit.document()->blockCount(), 4);
}

QTEST_MAIN(LogLinesTest)
#include "tst_loglines.moc"
