/*
 * Checks what the program settles before its main window appears: command-line options, meta
 * types, the interface language, scaled sizes and the watching of serial ports. Most cases call
 * the start-up functions directly with rows from a _data function, while the last two start the
 * built program as a separate process and read its output and exit code. Locale, translator list
 * and UI scale are shared by the whole process, so the cases that change them put them back at the
 * end. The port watcher runs against a temporary directory instead of the real device folder.
 */
#include "app/AppStartup.h"
#include "app/StartupOptions.h"
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "platform/DeviceChangeWatcher.h"
#include "platform/UiScale.h"
#include "values/EQVer.h"
#include "widgets/ShellGlobals.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Lets a whole StartupOptions be a column of test data, which Qt Test stores by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(StartupOptions)

namespace {

// Emits a command from another thread, as the command thread does.
class CrossThreadEmitter : public QObject
{
    Q_OBJECT
signals:
    // A queued connection copies both arguments into an event, so both types must be known to the
    // meta-object system.
    void result(CommCmdResultTy ty, std::shared_ptr<CommCmd> cmd);
};

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void optionsParsed_data();
    void optionsParsed();
    void badOptionsRefused_data();
    void badOptionsRefused();
    void metaTypesRegisteredUnderSignalNames();
    void resultCrossesThreads();
    void languageChoice_data();
    void languageChoice();
    void chineseLocaleInstallsTranslator();
    void englishSwitchKeepsTranslatorOut();
    void derivedSizesTruncate_data();
    void derivedSizesTruncate();
    void eqPointPixmapLoads();
    void deviceChangeMessages_data();
    void deviceChangeMessages();
    void watcherReportsChangedPortListOnce();
    void programExitsAsStartupDecides_data();
    void programExitsAsStartupDecides();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
};

void StartupTest::optionsParsed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<StartupOptions>("expected");

    // A default-constructed value is the expectation for an empty command line, so this row also
    // fixes the defaults of every field compared.
    StartupOptions none;
    QTest::newRow("nothing given: every value empty") << QStringList() << none;

    // Reused by several rows, which shows that the different spellings give the same result.
    StartupOptions eff;
    eff.type = "eff";
    QTest::newRow("short type") << QStringList{"-t", "eff"} << eff;
    QTest::newRow("long type") << QStringList{"--type", "eff"} << eff;
    QTest::newRow("type with =") << QStringList{"--type=eff"} << eff;

    StartupOptions record;
    record.type = "record";
    record.port = "/dev/ttyUSB0";
    record.file = "take1.wav";
    record.duration = "5000";
    record.samplerate = "48000";
    QTest::newRow("record options, short")
        << QStringList{"-t", "record", "-p", "/dev/ttyUSB0", "-f", "take1.wav", "-d", "5000", "-s", "48000"}
        << record;
    QTest::newRow("record options, long")
        << QStringList{"--type", "record", "--port", "/dev/ttyUSB0", "--file", "take1.wav", "--duration", "5000",
                       "--samplerate", "48000"}
        << record;

    // The type stays empty here, so the switches are read without any other option being present.
    StartupOptions switches;
    switches.asyncSerial = true;
    switches.english = true;
    QTest::newRow("switches take no value") << QStringList{"--async-serial", "--english"} << switches;

    StartupOptions proxy;
    proxy.type = "atk";
    proxy.proxy = "sonark-proxy";
    proxy.loadConfig = "/tmp/a.bin";
    proxy.loadUi = "/tmp/ui.json";
    proxy.saveDir = "/tmp/out";
    QTest::newRow("proxy and files") << QStringList{"-t", "atk", "--proxy", "sonark-proxy", "--load-config",
                                                    "/tmp/a.bin", "--load-ui", "/tmp/ui.json", "--save-dir",
                                                    "/tmp/out"}
                                     << proxy;
    // The option takes its value off the command line but leaves no trace in the result, which
    // equals that of "-t eff" alone.
    QTest::newRow("logo accepted, changes nothing") << QStringList{"--logo", "/tmp/logo.png", "-t", "eff"} << eff;
    StartupOptions multi;
    // Reading the options does not split the list. The value arrives as one string, comma
    // included.
    multi.type = "eq,mic";
    QTest::newRow("comma value passed as it is") << QStringList{"--type", "eq,mic"} << multi;
    StartupOptions empty;
    // Compared with a default value: giving an empty type and giving none cannot be told apart
    // afterwards.
    QTest::newRow("explicit empty value") << QStringList{"--type", ""} << empty;
}

void StartupTest::optionsParsed()
{
    QFETCH(QStringList, args);
    QFETCH(StartupOptions, expected);
    QCommandLineParser parser;
    StartupOptions::declare(parser);
    // The parser skips the first entry as the program name. Without it the list "-t", "eff" would
    // lose its "-t" and leave "eff" as a plain argument.
    args.prepend(QStringLiteral("sonark"));
    // parse() returns false on an error, whereas process() would print it and end the test
    // program.
    QVERIFY2(parser.parse(args), qPrintable(parser.errorText()));
    const StartupOptions o = StartupOptions::read(parser);
    // Compared field by field, so a failure names the option that went wrong. A field added to
    // StartupOptions needs its own line here.
    QCOMPARE(o.type, expected.type);
    QCOMPARE(o.port, expected.port);
    QCOMPARE(o.file, expected.file);
    QCOMPARE(o.duration, expected.duration);
    QCOMPARE(o.samplerate, expected.samplerate);
    QCOMPARE(o.proxy, expected.proxy);
    QCOMPARE(o.loadConfig, expected.loadConfig);
    QCOMPARE(o.loadUi, expected.loadUi);
    QCOMPARE(o.saveDir, expected.saveDir);
    QCOMPARE(o.asyncSerial, expected.asyncSerial);
    QCOMPARE(o.english, expected.english);
    QCOMPARE(parser.applicationDescription(), QStringLiteral("Sonark Tuner"));
}

void StartupTest::badOptionsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    // The three rows are the ways a line can be refused: an unknown name, an option without its
    // value, and a value given to a switch.
    QTest::newRow("unknown option") << QStringList{"--colour", "red"};
    QTest::newRow("value missing") << QStringList{"--type"};
    QTest::newRow("switch given a value") << QStringList{"--english=yes"};
}

void StartupTest::badOptionsRefused()
{
    QFETCH(QStringList, args);
    QCommandLineParser parser;
    StartupOptions::declare(parser);
    args.prepend(QStringLiteral("sonark"));
    QVERIFY(!parser.parse(args));
    QVERIFY(!parser.errorText().isEmpty());
}

void StartupTest::metaTypesRegisteredUnderSignalNames()
{
    registerStartupMetaTypes();
    // Qt finds a type by the exact text used in a signal or slot, so the spellings with and
    // without std:: are separate entries and each needs its registration.
    const char* const names[] = {"CommCmdTy",
                                 "CommCmdResultTy",
                                 "shared_ptr<CommCmd>",
                                 "std::shared_ptr<CommCmd>",
                                 "EQVer",
                                 "std::shared_ptr<uint8_t>",
                                 "std::shared_ptr<QByteArray>",
                                 "std::vector<int>"};
    for (const char* name : names)
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    // The short spelling must lead to the same id as the real type, or an argument looked up by
    // name would be treated as a different type.
    QCOMPARE(QMetaType::type("shared_ptr<CommCmd>"), qMetaTypeId<std::shared_ptr<CommCmd>>());
    QCOMPARE(QMetaType::type("EQVer"), qMetaTypeId<EQVer>());
}

void StartupTest::resultCrossesThreads()
{
    registerStartupMetaTypes();
    CrossThreadEmitter emitter;
    std::shared_ptr<CommCmd> received;
    QObject receiver;
    // Queued, so the lambda runs in the main thread where receiver lives. This is why received can
    // be written and read without a lock.
    connect(&emitter, &CrossThreadEmitter::result, &receiver,
            [&received](CommCmdResultTy, std::shared_ptr<CommCmd> cmd) { received = cmd; }, Qt::QueuedConnection);
    auto cmd = std::make_shared<NoopCommCmd>(6, 0, 1, 1000);
    // The thread captures its own copy of the shared pointer, while the emitter is only borrowed
    // and must outlive the thread.
    std::unique_ptr<QThread> thread(QThread::create([&emitter, cmd] { emit emitter.result(CommCmdResultTy{}, cmd); }));
    thread->start();
    // Waiting blocks the main thread without running its event loop, so the delivery happens only
    // in the QTRY_VERIFY that follows.
    QVERIFY(thread->wait(5000));
    QTRY_VERIFY(received != nullptr);
    // The same object arrives, not a copy: only the shared pointer was duplicated on the way.
    QCOMPARE(received.get(), cmd.get());
}

void StartupTest::languageChoice_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("Chinese") << "Chinese" << false << true;
    // The switch wins over the system language.
    QTest::newRow("Chinese with --english") << "Chinese" << true << false;
    QTest::newRow("German") << "German" << false << false;
    QTest::newRow("German with --english") << "German" << true << false;
    // The word is searched for anywhere in the language name, but with its capital letter, so this
    // row fails to match and the next one succeeds.
    QTest::newRow("case-sensitive") << "chinese" << false << false;
    QTest::newRow("contains") << "Literary Chinese" << false << true;
}

void StartupTest::languageChoice()
{
    QFETCH(QString, language);
    QFETCH(bool, english);
    QTEST(chooseChineseUi(language, english), "chinese");
}

void StartupTest::chineseLocaleInstallsTranslator()
{
    // A default-constructed QLocale holds the current default, which is restored at the end
    // because it applies to the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The list is shared by the process, so it is emptied first to make the count below depend on
    // this call alone.
    translatorList().clear();
    QTranslator translator;
    QVERIFY(setupLanguage(&translator, false));
    QVERIFY(isChineseUi());
    QCOMPARE(translatorList().size(), size_t(1));
    QCOMPARE(translatorList().front(), &translator);
    // Installed: removing it succeeds.
    QVERIFY(QCoreApplication::removeTranslator(&translator));
    // The list holds the address of a local translator, so it has to be emptied before that object
    // goes out of scope.
    translatorList().clear();
    QLocale::setDefault(saved);
}

void StartupTest::englishSwitchKeepsTranslatorOut()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    translatorList().clear();
    QTranslator translator;
    QVERIFY(!setupLanguage(&translator, true));
    QVERIFY(!isChineseUi());
    // The translator is entered in the list even though it is not installed. The next line shows
    // the difference, since removing one that was not installed returns false.
    QCOMPARE(translatorList().size(), size_t(1));
    QVERIFY(!QCoreApplication::removeTranslator(&translator));
    translatorList().clear();
    QLocale::setDefault(saved);
}

void StartupTest::derivedSizesTruncate_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("circle");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("search");
    // The bases are 14, 3 and 200, and the fraction is cut off, not rounded. At 1.25 the gap is
    // 3.75 and becomes 3, and at 1.5 it is 4.5 and becomes 4.
    QTest::newRow("unscaled") << 1.0 << 14 << 3 << 200;
    QTest::newRow("125 %: 17.5 truncated") << 1.25 << 17 << 3 << 250;
    QTest::newRow("150 %") << 1.5 << 21 << 4 << 300;
}

void StartupTest::derivedSizesTruncate()
{
    QFETCH(double, factor);
    // The sizes below are worked out from this shared factor, so it has to be set before they are
    // read.
    setUiScale(factor);
    QTEST(connCircleSize(), "circle");
    QTEST(connArrowGap(), "gap");
    QTEST(alignSearchDistance(), "search");
    // The same truncation applies here: at 1.25 the height is 10, and the width is 37.5 and
    // becomes 37.
    QCOMPARE(atkBarHeight(), int(factor * 8));
    QCOMPARE(atkBarWidth(), int(factor * 30));
    QCOMPARE(atkBodyCornerRadius(), int(factor * 8));
    QCOMPARE(alignMinVerticalGap(), int(factor * 8));
    // Back to the unscaled value, so that later cases do not inherit the factor of the last row.
    setUiScale(1.0);
}

void StartupTest::eqPointPixmapLoads()
{
    initShellResources();
    createEqPointPixmap();
    QPixmap* pixmap = eqPointPixmap();
    QVERIFY(pixmap);
    QVERIFY(!pixmap->isNull());
    // A second call keeps the existing pixmap, so a pointer taken earlier still refers to the
    // current one.
    createEqPointPixmap();
    QCOMPARE(eqPointPixmap(), pixmap);
}

void StartupTest::deviceChangeMessages_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<uint>("message");
    QTest::addColumn<qulonglong>("wParam");
    QTest::addColumn<bool>("refresh");
    // A refresh needs three things at once: one of the two Windows event types, message 537, and
    // an arrival or a completed removal in wParam. Each of the last three rows breaks exactly one
    // of them.
    QTest::newRow("arrival") << QByteArray("windows_generic_MSG") << 537u << 0x8000ull << true;
    QTest::newRow("removal complete") << QByteArray("windows_generic_MSG") << 537u << 0x8004ull << true;
    QTest::newRow("dispatcher arrival") << QByteArray("windows_dispatcher_MSG") << 537u << 0x8000ull << true;
    QTest::newRow("node change (7)") << QByteArray("windows_generic_MSG") << 537u << 7ull << false;
    QTest::newRow("other message") << QByteArray("windows_generic_MSG") << 538u << 0x8000ull << false;
    QTest::newRow("xcb event") << QByteArray("xcb_generic_event_t") << 537u << 0x8000ull << false;
}

void StartupTest::deviceChangeMessages()
{
    QFETCH(QByteArray, type);
    QFETCH(uint, message);
    QFETCH(qulonglong, wParam);
    // The check is static and takes plain values, so the Windows rules can be tested on any
    // platform.
    QTEST(DeviceChangeWatcher::isSerialDeviceChangeMsg(type, message, quintptr(wParam)), "refresh");
}

void StartupTest::watcherReportsChangedPortListOnce()
{
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // The port list is the tty nodes of the directory, as a plugged device would add.
    const QString root = dev.path();
    // System entries are included because device nodes are not regular files. Sorting makes two
    // lists comparable whatever order the directory gives.
    auto lister = [root] {
        QStringList ports = QDir(root).entryList({"tty*"}, QDir::Files | QDir::System);
        ports.sort();
        return ports;
    };
    DeviceChangeWatcher watcher({root}, lister, 50);
    QSignalSpy spy(&watcher, &DeviceChangeWatcher::serialDevicesChanged);

    QFile unrelated(root + "/random-node");
    QVERIFY(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();
    // That nothing is reported cannot be waited for directly, so the case allows a fixed time and
    // then counts.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0); // directory changed, port list did not

    // Both names match tty*, so one report for each file would bring the count to 2.
    for (const char* name : {"/ttyUSB0", "/ttyUSB0.lock"}) {
        QFile node(root + name);
        QVERIFY(node.open(QIODevice::WriteOnly));
    }
    QTRY_COMPARE(spy.count(), 1); // a burst of changes settles into one report
    // Waits a little longer so that a late second report would still be caught.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(watcher.lastPorts(), QStringList({"ttyUSB0", "ttyUSB0.lock"}));

    QVERIFY(QFile::remove(root + "/ttyUSB0"));
    // A port that disappears counts as a change as well, which brings the total to 2.
    QTRY_COMPARE(spy.count(), 2);
}

void StartupTest::programExitsAsStartupDecides_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "sonark 1.x";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Sonark Tuner";
    QTest::newRow("bad option") << QStringList{"--no-such-option"} << 1 << "no-such-option";
}

void StartupTest::programExitsAsStartupDecides()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Found relative to the test program, so it depends on the layout of the build tree.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/sonark"));
    // A tree without the program skips the case instead of failing it.
    if (!QFileInfo::exists(program))
        QSKIP("the sonark program is not built in this tree");
    QProcess process;
    // Joins both output streams, so the expected text is found whether the program writes it as
    // normal output or as an error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Also false when the program could not be started, so that failure shows up here.
    QVERIFY(process.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(QString::fromLocal8Bit(process.readAll()).contains(output), qPrintable(output));
}

void StartupTest::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringList{"--help"} << "--load-config";
    // A help request is answered even when other valid options come before it.
    QTest::newRow("-h with other options") << QStringList{"-t", "eff", "-h"} << "Sonark Tuner";
    QTest::newRow("--version") << QStringList{"--version"} << "sonark 1.x";
    QTest::newRow("-v") << QStringList{"-v"} << "sonark 1.x";
}

void StartupTest::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/sonark"));
    if (!QFileInfo::exists(program))
        QSKIP("the sonark program is not built in this tree");
    // No platform plugin that works without a display, and no display to reach.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test run itself may have this set to a plugin that needs no screen. If the program
    // inherited it, help would work even when a display connection was tried first.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    QVERIFY(process.waitForFinished(30000));
    // Read before the checks, so that a failure of the last one can show the whole output.
    const QString text = QString::fromLocal8Bit(process.readAll());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(text.contains(output), qPrintable(text));
}

// Provides main() with an application object. The include that follows brings in the generated
// code for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
