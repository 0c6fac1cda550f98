// Every --type value through the whole program start-up: the test runs itself as the
// program (the real start-up and event loop), answers the questions a work type asks
// first, closes the window once it is up, and expects exit code 0. A work type whose view
// this build lacks ends with its missing-view message instead.
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "record/touch/TouchDebugQuestionDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kRunProgram[] = "--run-program";
bool g_runningProgram = false;

// In the program run: answers what a work type asks before its window, then closes the
// window once it is shown, which ends the event loop.
void installCloser()
{
    if (!g_runningProgram || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* questions = qobject_cast<TouchDebugQuestionDialog*>(modal)) {
                for (const TouchQuestion& q : questions->questions())
                    q.goodAnswer->setChecked(true);
                questions->on_btnOK_clicked();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->done(QMessageBox::Cancel);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<MainWindow*>(widget);
            if (window && window->isVisible()) {
                std::fprintf(stderr, "closing the window of channel %d\n", window->channel());
                window->close();
            }
        }
    });
    timer->start(200);
}
Q_COREAPP_STARTUP_FUNCTION(installCloser)

} // namespace

class TstWorkTypes : public QObject
{
    Q_OBJECT
private slots:
    void everyTypeOpensAndClosesCleanly_data();
    void everyTypeOpensAndClosesCleanly();
};

void TstWorkTypes::everyTypeOpensAndClosesCleanly_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("viewBuilt");
    QTest::newRow("eq") << "eq" << 5 << true;
    QTest::newRow("eff") << "eff" << 6 << true;
    QTest::newRow("aec") << "aec" << 8 << true;
    QTest::newRow("record") << "record" << 9 << true;
    QTest::newRow("var_record") << "var_record" << 19 << true;
    QTest::newRow("touch_debug") << "touch_debug" << 10 << true;
    QTest::newRow("io_test") << "io_test" << 11 << true;
    QTest::newRow("atk") << "atk" << 17 << true;
    QTest::newRow("mic_dut") << "mic_dut" << 32 << true;
    QTest::newRow("mic_spk") << "mic_spk" << 32 << true;
    QTest::newRow("eq,mic") << "eq,mic" << 0x0FFFEEEE << true;
}

void TstWorkTypes::everyTypeOpensAndClosesCleanly()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(bool, viewBuilt);
    QTemporaryDir dir; // the autosave written on close lands here
    QVERIFY(dir.isValid());
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QLatin1String(kRunProgram), QStringLiteral("--type"), type});
    QVERIFY(process.waitForFinished(50000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString closed = QStringLiteral("closing the window of channel %1").arg(channel);
    if (viewBuilt) {
        QVERIFY2(process.exitCode() == 0, qPrintable(output.right(3000)));
        QVERIFY2(output.contains(closed), qPrintable(output.right(3000)));
        QVERIFY2(!output.contains(QLatin1String("needs the view")), qPrintable(output.right(3000)));
    } else {
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(output.contains(QLatin1String("needs the view")), qPrintable(output.right(3000)));
        QVERIFY(!output.contains(closed));
    }
    QVERIFY2(!output.contains(QLatin1String("ERROR: AddressSanitizer")), qPrintable(output.right(3000)));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kRunProgram) == 0) {
        g_runningProgram = true;
        argv[1] = argv[0];
        return runApp(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TstWorkTypes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_worktypes.moc"
