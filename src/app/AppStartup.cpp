/*
 * Takes the program from its command line to the end of its event loop. runApp drives the other
 * functions in a fixed order: help, version and refused command lines end the run first, then come
 * the audio library, the controller with its transports, the application object, the language and
 * at last the window. The command line is parsed once before anything opens and again with the
 * application object. The steps share the GlobalModel singleton, which is created early and looked
 * up by the later ones.
 */
#include "app/AppStartup.h"

#include "app/MainWindow.h"
#include "app/StartupOptions.h"
#include "app/Version.h"
#include "comm/CommMetaTypes.h"
#include "comm/FeedRelay.h"
#include "comm/ThreadedTransports.h"
#include "effects/EffectPanelRegistry.h"
#include "model/GlobalModel.h"
#include "platform/DeviceChangeWatcher.h"
#include "platform/ScaleFactor.h"
#include "platform/StartupLog.h"
#include "platform/UiScale.h"
#include "values/EQVer.h"
#include "widgets/ShellGlobals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QLocale>
#include <QLoggingCategory>
#include <QStringList>
#include <QStyleFactory>
#include <QTranslator>

#include <portaudio.h>

#include <cstdio>
#include <cstring>
#include <memory>

void initControllerWithTransports()
{
    // An existing controller means that all of this has been done; a second pass would connect the
    // relay twice and deliver each feed twice.
    if (GlobalModel::instance())
        return;
    // Lives as long as the controller: for the rest of the process.
    static std::shared_ptr<FeedRelay> relay = std::make_shared<FeedRelay>();
    // The transports are registered before the controller is created, because its command thread
    // starts at once.
    registerThreadedTransports(relay);
    GlobalModel::initGlobalModel();
    // The effect panels (and their group linker) come from a folder above the controller.
    registerEffectPanels();
    GlobalModel* model = GlobalModel::instance();
    QObject::connect(relay.get(), &FeedRelay::logData, model, &GlobalModel::feedLogData);
    QObject::connect(relay.get(), &FeedRelay::rawData, model, &GlobalModel::feedRawData);
    QObject::connect(relay.get(), &FeedRelay::remoteKeyPress, model, &GlobalModel::feedRemoteKeyPress);
}

void registerStartupMetaTypes()
{
    registerCommMetaTypes();
    EQVer::registerMetaType();
}

// The match is case-sensitive: "Chinese" without --english gives true, "Chinese" with it or
// "German" gives false.
bool chooseChineseUi(const QString& languageName, bool english)
{
    return languageName.contains(QLatin1String("Chinese")) && !english;
}

bool setupLanguage(QTranslator* translator, bool english)
{
    const QString language = QLocale::languageToString(QLocale().language());
    // The catalogue's resource lives in the core library; nothing else pulls it in.
    Q_INIT_RESOURCE(translations);
    translator->load(QStringLiteral(":/sonark.qm"), QString(), QString(), QString());
    // The list keeps a plain pointer, so the translator must outlive every use of the list, also
    // when it is not installed below.
    translatorList().push_back(translator);
    const bool chinese = chooseChineseUi(language, english);
    // Set before the translator is installed, since installing sends a language change event and
    // its receivers may ask for the flag.
    setChineseUi(chinese);
    if (chinese)
        QCoreApplication::installTranslator(translator);
    else if (GlobalModel* model = GlobalModel::instance())
        model->loadReverseTranslations();
    return chinese;
}

QString appStyleSheet()
{
    // The negative margin lets the handle stand out 2 px above and below the 4 px groove.
    return QStringLiteral(
        "QSlider::groove:horizontal { border: 1px solid #999999; height: 4px; background: "
        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #B1B1B1, stop: 1 #c4c4c4); margin: 1px 0; "
        "}QSlider::handle:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8ec329, "
        "stop:1 #8ec329); border: 1px solid #5c5c5c; width: 18px; margin: -2px 0; border-radius: 3px }");
}

bool asksForHelpOrVersion(int argc, char** argv)
{
    static const char* const kOptions[] = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        // Arguments after "--" are positional, so "sonark -- -h" does not ask for help.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : kOptions) {
            // Whole arguments are compared; an option joined with others, such as "-hv", is not
            // recognised here.
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

namespace {

// Help and version need no display: they are printed before any window system is
// asked for, and the parser ends the process.
int printHelpOrVersion(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kAppName));
    // The version text is built from the application's name and version, so both are set before
    // the parser runs.
    QCoreApplication::setApplicationVersion(QLatin1String(kAppVersion));
    QCommandLineParser parser;
    StartupOptions::declare(parser);
    parser.process(app);
    return 0;
}

void printRefusal(const QString& text)
{
    std::fprintf(stderr, "sonark: %s\n", qPrintable(text));
}

} // namespace

void quietDebugLines()
{
    // A script reads standard error for the reason of a failure: debug lines stay off
    // unless asked for, and QT_LOGGING_RULES (read after these rules) still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

int refuseBadCommandLine(int argc, char** argv)
{
    // No application object exists yet to supply the arguments, so they are decoded here. The
    // program name stays in front, as the parser expects it.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    StartupOptions::declare(parser);
    if (!parser.parse(args)) {
        // As the parser itself reports it, without waiting for a display.
        printRefusal(parser.errorText());
        return 1;
    }
    const StartupOptions options = StartupOptions::read(parser);
    // Refused values are reported first, then the type, then the file; the first reason that ends
    // the run is the one that sets the exit code.
    const QString why = options.refusal();
    if (!why.isEmpty()) {
        printRefusal(why);
        return kBadCommandLineExit;
    }
    // The selection dialog would wait for ever in a run nobody watches.
    if (options.typeUnknown()) {
        // The message appears in both kinds of run, but just the unattended one stops. With a
        // window the check goes on to the file, which can still give kBadCommandLineExit.
        printRefusal(options.unknownTypeText());
        if (options.unattended())
            return kBadCommandLineExit;
    } else if (options.type.isEmpty() && options.unattended()) {
        // A missing type is refused in an unattended run; with a window it passes without a
        // message.
        printRefusal(options.unknownTypeText());
        return kBadCommandLineExit;
    }
    const QString fileWhy = options.fileRefusal();
    if (!fileWhy.isEmpty()) {
        printRefusal(fileWhy);
        return kBadCommandLineExit;
    }
    return 0;
}

int runApp(int argc, char** argv)
{
    if (asksForHelpOrVersion(argc, argv))
        return printHelpOrVersion(argc, argv);
    // Before the audio library, the controller and the display: a refused value opens nothing.
    if (const int refused = refuseBadCommandLine(argc, argv))
        return refused;
    quietDebugLines();

    qCDebug(lcStartup) << "before PA_Initialize()";
    // A failure is logged and start-up continues, so the rest of the program must cope without
    // local audio.
    const PaError paError = Pa_Initialize();
    if (paError != paNoError)
        qCWarning(lcStartup) << "init error: " << paError; // local audio will not work

    qCDebug(lcStartup) << "before GlobalModel::initGlobalModel()";
    initControllerWithTransports();

    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    registerStartupMetaTypes();

    QApplication app(argc, argv);
    // The factor is read from the screen, which needs the application object.
    qCDebug(lcStartup) << "before calculateScaleFactor()";
    const double scale = calculateScaleFactor();
    qCDebug(lcStartup) << "scaleFactor = " << scale;
    setUiScale(scale);

    initShellResources();
    createEqPointPixmap();
    QApplication::setApplicationName(QLatin1String(kAppName));
    QApplication::setApplicationVersion(QLatin1String(kAppVersion));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser parser;
    StartupOptions::declare(parser);
    // Lines the parser cannot read were turned away earlier; if one did get here, process would
    // print the error and end the program.
    parser.process(app);
    const StartupOptions options = StartupOptions::read(parser);

    // Declared before the window, so it is destroyed after it. The language is set up first
    // because texts translated in the window's constructor need the translator installed.
    QTranslator translator;
    setupLanguage(&translator, options.english);
    app.setStyleSheet(appStyleSheet());

    qCDebug(lcStartup) << "before MainWindow";
    auto window = std::make_unique<MainWindow>(options.type, options.port, options.file, options.duration,
                                               options.samplerate, options.proxy, options.loadConfig,
                                               options.loadUi, options.saveDir, options.asyncSerial, nullptr);
    // The constructor cannot return a result, so the window is asked before it is shown. A
    // declined start counts as a normal end with 0.
    switch (window->startupOutcome()) {
    case MainWindow::StartupOutcome::Ready:
        break;
    case MainWindow::StartupOutcome::Declined:
        return 0;
    case MainWindow::StartupOutcome::Unavailable:
        std::fprintf(stderr, "sonark: the work type \"%s\" needs the view %s, which this build does not have yet\n",
                     qPrintable(window->unavailableWorkType()), qPrintable(window->unavailableView()));
        return kBadCommandLineExit;
    }
    window->show();

    qCDebug(lcStartup) << "before startUpdateSerialInfo";
    GlobalModel* model = GlobalModel::instance();
    // Run once by hand for the devices already present; the watcher below repeats it at each
    // change.
    model->startUpdateSerialInfo();
    app.installNativeEventFilter(window.get());
    DeviceChangeWatcher watcher;
    QObject::connect(&watcher, &DeviceChangeWatcher::serialDevicesChanged, model,
                     &GlobalModel::startUpdateSerialInfo);

    // aboutToQuit comes as the event loop ends, so the threads are told to stop while the window
    // still exists.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, model, &GlobalModel::stopThreads);
    const int result = app.exec();
    // The filter goes first so that no native event reaches a window being torn down. The window
    // in turn is deleted while the application object, which widgets need, is still alive.
    app.removeNativeEventFilter(window.get());
    window.reset();
    return result;
}
