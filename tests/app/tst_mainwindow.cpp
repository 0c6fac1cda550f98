/*
 * Builds the main window for several work types and checks what a user would meet: title, size,
 * tabs, menus, prompts and startup outcome. Most tests need no device: they emit the shared
 * GlobalModel's signals themselves and read the window's widgets by object name, while the two
 * proxy tests run against a simulated device. The model outlives each window, so initTestCase()
 * prepares it before the first one and cleanup() closes the link and resets its mode flags after
 * each test. Dialogs and prompts that would wait for a click get their answer arranged before the
 * step that opens them.
 */
#include "app/AppStartup.h"
#include "app/CopyrightDialog.h"
#include "app/MainWindow.h"
#include "atkui/AudioToolkitMainView.h"
#include "devsim/SimulatedDevice.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "support/ShellModal.h"
#include "support/WindowDeviceRig.h"
#include "values/ScopeGuard.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Shared by the tests for the plain title, the proxy title, which adds a suffix, and the title of
// the unknown-command box.
const QString kTitle = QStringLiteral("SonarkStudio 0.1.49  (@20231027.3)");

// Only the type, the proxy name and the async flag vary here; the other options stay empty. The
// window belongs to the calling test and is destroyed when that test returns, before cleanup()
// closes the context.
std::unique_ptr<MainWindow> makeWindow(const QString& type, const QString& proxy = QString(),
                                       bool asyncSerial = false)
{
    return std::make_unique<MainWindow>(type, QString(), QString(), QString(), QString(), proxy, QString(),
                                        QString(), QString(), asyncSerial, nullptr);
}

// Searches the whole tree below w. Callers mostly use the result without a check, so the warning
// is what tells which name was not found.
template <class T>
T* child(QObject& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

bool menuShown(MainWindow& w, const char* name)
{
    // A menu's entry in the menu bar is shown or hidden through its action. QMenu::isVisible()
    // would only tell whether the menu is popped up at the moment.
    return child<QMenu>(w, name)->menuAction()->isVisible();
}

// Recognises the poll timer by its traits: a direct child of the window that is running, repeats
// and has the query interval. Null means that the window is not polling.
QTimer* activePollTimer(MainWindow& w)
{
    for (QTimer* timer : w.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->interval() == MainWindow::kQueryIntervalMs && !timer->isSingleShot())
            return timer;
    }
    return nullptr;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void windowPerWorkType_data();
    void windowPerWorkType();
    void sizeFollowsScale_data();
    void sizeFollowsScale();
    void atkWorkTypeOpensTheEditor();
    void selectionDialogChoosesWorkType_data();
    void selectionDialogChoosesWorkType();
    void asyncSerialOption();
    void proxyOptionConnectsThroughLocalServer();
    void proxyKeepsLinkInsteadOfOfflineLoad_data();
    void proxyKeepsLinkInsteadOfOfflineLoad();
    void languageChangeKeepsWorkTypeTexts();
    void initialSyncShowsViewAndStartsPoll_data();
    void initialSyncShowsViewAndStartsPoll();
    void commandOutcomesReachStatusBarAndLog();
    void unknownCommandPromptOverActiveWindow();
    void missingHelpDocumentIsReported_data();
    void missingHelpDocumentIsReported();
    void copyrightOpensLogo();
    void closingAcceptsOpenEditDialogs();

private:
    // Set once in initTestCase() and not owned here.
    GlobalModel* m_model = nullptr;
};

// The order matters: the controller is set up before its instance is fetched. If the check for
// null fails, QtTest skips the test functions, which use m_model unchecked.
void MainWindowTest::initTestCase()
{
    registerStartupMetaTypes();
    initControllerWithTransports();
    m_model = GlobalModel::instance();
    QVERIFY(m_model);
    setUiScale(1.0);
}

// QtTest calls this after each test function and each data row, also after a failed one. The flags
// and the scale live outside the window, so without the reset a proxy or async test would change
// how the next window starts.
void MainWindowTest::cleanup()
{
    m_model->closeContext();
    m_model->setProxyMode(false);
    m_model->setBluetoothSerial(false);
    m_model->setAsyncSerial(false);
    setUiScale(1.0);
}

void MainWindowTest::windowPerWorkType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("tabText");
    QTest::addColumn<bool>("offlineBox");
    QTest::addColumn<QString>("loadText");
    QTest::addColumn<QString>("saveText");
    // For eq the two effect-file actions are relabelled as firmware import and export. The
    // separate firmware actions stay hidden for each of the three types, as the test below checks.
    QTest::newRow("eq") << "eq" << 5 << "Audio Config" << true << "Import Firmware Configuration"
                        << "Export Firmware Configuration";
    QTest::newRow("eff") << "eff" << 6 << "Audio Effect" << true << "Load Effect File" << "Save Effect File";
    // The one row without the offline box.
    QTest::newRow("aec") << "aec" << 8 << "AEC" << false << "Load Effect File" << "Save Effect File";
}

void MainWindowTest::windowPerWorkType()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(QString, tabText);
    QFETCH(bool, offlineBox);
    QFETCH(QString, loadText);
    QFETCH(QString, saveText);
    auto w = makeWindow(type);
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    QCOMPARE(w->windowTitle(), kTitle);
    QCOMPARE(w->channel(), channel);
    // The window stores its channel in the shared model as well, and the two have to agree.
    QCOMPARE(m_model->currentChannel(), channel);

    auto* tabs = child<QTabWidget>(*w, "tabWidget");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Settings"));
    QCOMPARE(tabs->tabText(1), tabText);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Log"));
    // Nothing has been synced yet, so the window still shows the settings. The end of an initial
    // sync is what moves it to tab 1.
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->isTabEnabled(0));
    // Searched below tabType, so that an effect view elsewhere in the window cannot pass for the
    // one on the tab.
    auto* view = child<QWidget>(*w, "tabType")->findChild<AudioEffectView*>();
    QVERIFY(view);
    QCOMPARE(view->channel(), channel);

    // Menus: the device menus stay for the effect channels; Language is hidden everywhere.
    QVERIFY(menuShown(*w, "menuFile"));
    QVERIFY(menuShown(*w, "menuReset"));
    QVERIFY(menuShown(*w, "menuSettings"));
    QVERIFY(!menuShown(*w, "menuLanguage"));
    QVERIFY(menuShown(*w, "menuAbout"));
    QVERIFY(menuShown(*w, "menuManual"));
    QCOMPARE(child<QAction>(*w, "actionLoad_Effect_File")->text(), loadText);
    QCOMPARE(child<QAction>(*w, "actionSave_Effect_File")->text(), saveText);
    QVERIFY(!child<QAction>(*w, "actionExport_Firmware_Settings")->isVisible());
    QVERIFY(!child<QAction>(*w, "actionImport_Firmware_Settings")->isVisible());
    QVERIFY(child<QAction>(*w, "actionEnable_Offline_Detect")->isChecked());
    QVERIFY(child<QAction>(*w, "actionEnable_SysInfo_Detect")->isChecked());
    QVERIFY(child<QAction>(*w, "actionEnable_Unknown_Command_Prompt")->isChecked());
    QVERIFY(!child<QAction>(*w, "actionEnable_Saving_Disabled_EQ_Point_Data")->isChecked());

    // Boxes of tab 0.
    QCOMPARE(child<QGroupBox>(*w, "boxOfflineConfig")->isVisibleTo(w.get()), offlineBox);
    QVERIFY(!child<QPushButton>(*w, "btnSelectMultipleDataProcess")->isVisibleTo(w.get()));
    QVERIFY(child<QWidget>(*w, "commSettingWidget")->isVisibleTo(w.get()));
    for (const char* radio : {"radioSync", "radioBluetooth", "radioAsync"}) {
        QVERIFY(child<QRadioButton>(*w, radio)->isVisibleTo(w.get()));
        QVERIFY(child<QRadioButton>(*w, radio)->isEnabled());
    }
    QVERIFY(child<QRadioButton>(*w, "radioSync")->isChecked());
    QVERIFY(child<QWidget>(*w, "sysInfo")->isVisibleTo(w.get()));

    // For a look at the window: SONARK_SHOT_DIR=/some/dir saves it there.
    const QString shots = qEnvironmentVariable("SONARK_SHOT_DIR");
    // Each row writes a picture named after its type, such as eff.png. A picture that cannot be
    // saved fails the row.
    if (!shots.isEmpty())
        QVERIFY(w->grab().save(QDir(shots).filePath(type + QStringLiteral(".png"))));
}

void MainWindowTest::sizeFollowsScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("unscaled") << 1.0 << QSize(800, 600);
    QTest::newRow("150 %") << 1.5 << QSize(1200, 900);
    QTest::newRow("125 %") << 1.25 << QSize(1000, 750);
    // 800 * 1.04167 = 833.336 and 600 * 1.04167 = 625.002. The fractions are dropped, giving 833 x
    // 625; rounding up would give 834 x 626.
    QTest::newRow("truncated") << 1.04167 << QSize(833, 625);
}

void MainWindowTest::sizeFollowsScale()
{
    QFETCH(double, scale);
    // Has to come before the window is built, as the size is read straight after construction,
    // without showing it.
    setUiScale(scale);
    auto w = makeWindow(QStringLiteral("eff"));
    QTEST(w->size(), "size");
}

void MainWindowTest::atkWorkTypeOpensTheEditor()
{
    auto w = makeWindow(QStringLiteral("atk"));
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(w->channel(), 17);
    auto* view = w->findChild<AudioToolkitMainView*>();
    QVERIFY(view);
    // No device is started in this test, so this one mode is there without any link.
    QCOMPARE(view->modes().size(), size_t(1));
}

void MainWindowTest::selectionDialogChoosesWorkType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("radio"); // empty: the dialog is rejected
    // Held as int, so the enum needs no registration as a metatype to be a column.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("channel");
    // "EQ" must not be taken for "eq". Choosing AEC in the dialog makes the difference visible:
    // the window ends up on channel 8, not on 5.
    QTest::newRow("capitals match nothing") << "EQ" << "radioAEC" << int(MainWindow::StartupOutcome::Ready) << 8;
    QTest::newRow("no type") << "" << "radioEQ" << int(MainWindow::StartupOutcome::Ready) << 5;
    QTest::newRow("untouched choice") << "unknown" << "radioAudioEffect" << int(MainWindow::StartupOutcome::Ready)
                                      << 6;
    QTest::newRow("MIC SPK choice") << "" << "radioMicSpk" << int(MainWindow::StartupOutcome::Ready) << 32;
    // The same number that the multi-channel tests expect for a type with a comma in it.
    QTest::newRow("multi choice") << "" << "radioMultiChannel" << int(MainWindow::StartupOutcome::Ready)
                                  << 0x0FFFEEEE;
    // The channel of a declined window is not checked; -1 marks that for the test below.
    QTest::newRow("declined") << "" << "" << int(MainWindow::StartupOutcome::Declined) << -1;
}

void MainWindowTest::selectionDialogChoosesWorkType()
{
    QFETCH(QString, type);
    QFETCH(QString, radio);
    QFETCH(int, outcome);
    QFETCH(int, channel);
    bool asked = false;
    // Must be set before makeWindow(): the selection dialog is modal and opens inside the window's
    // constructor, which does not return until the dialog is answered.
    whenModalShown([&asked, radio](QWidget* modal) {
        // Stays false when no modal appears or when another one does, so the check after
        // construction covers both cases.
        asked = modal->objectName() == QLatin1String("SelectChannelDialog");
        if (radio.isEmpty()) {
            // Escape rejects a QDialog, which is the path to the Declined outcome.
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        modal->findChild<QRadioButton*>(radio)->setChecked(true);
        modal->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    });
    auto w = makeWindow(type);
    QVERIFY(asked);
    QCOMPARE(int(w->startupOutcome()), outcome);
    if (channel >= 0)
        QCOMPARE(w->channel(), channel);
}

void MainWindowTest::asyncSerialOption()
{
    auto w = makeWindow(QStringLiteral("eff"), QString(), true);
    w->show();
    // The async option takes the plain serial choice away and preselects async, while Bluetooth
    // can still be chosen.
    QVERIFY(!child<QRadioButton>(*w, "radioSync")->isVisibleTo(w.get()));
    QVERIFY(child<QRadioButton>(*w, "radioAsync")->isChecked());
    QVERIFY(child<QRadioButton>(*w, "radioBluetooth")->isVisibleTo(w.get()));
}

void MainWindowTest::proxyOptionConnectsThroughLocalServer()
{
    // A box shown by the sync would otherwise wait for a click for ever.
    ScriptedPrompt prompt;
    devsim::SimulatedDevice proxy(devsim::Transport::Proxy);
    QString error;
    QVERIFY2(proxy.start(&error), qPrintable(error));
    // Also when a check fails half-way: nothing more goes out before the device goes.
    ScopeGuard closeFirst([this] {
        m_model->closeContext();
        m_model->setProxyMode(false);
    });
    // Listening starts before the window exists, because building the window is what opens the
    // link.
    QSignalSpy synced(m_model, &GlobalModel::infoInitialSyncFinished);
    auto w = makeWindow(QStringLiteral("eff"), proxy.serverName());
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(w->windowTitle(), kTitle + QStringLiteral(" (Proxying)"));
    auto* tabs = child<QTabWidget>(*w, "tabWidget");
    // With a proxy the port settings have no use, so tab 0 is disabled and the window starts on
    // the view.
    QVERIFY(!tabs->isTabEnabled(0));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(m_model->isProxyMode());
    QVERIFY(!m_model->closed());

    // The proxy peer is reached and the device's initial query runs through it.
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.requests().isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(synced.count() > 0, 60000);
    // 6 is the channel of "eff"; the finished sync must have filled its modes.
    QVERIFY(!m_model->modes(6).empty());
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());

    // The proxy name is never in a port list: the disabled panel keeps the link.
    emit m_model->serialInfoUpdated({"USB Serial Port(/dev/ttyUSB0)"}, {"/dev/ttyUSB0"});
    QVERIFY(!m_model->closed());

    // A language change sets the texts anew, and the suffix must survive it. sendEvent() delivers
    // at once, so the title can be compared right after.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w.get(), &change);
    QCOMPARE(w->windowTitle(), kTitle + QStringLiteral(" (Proxying)"));
}

void MainWindowTest::proxyKeepsLinkInsteadOfOfflineLoad_data()
{
    QTest::addColumn<QString>("loadConfig");
    QTest::addColumn<QString>("loadUi");
    // Each row sets only one of the two options, so both ways of loading are checked apart.
    QTest::newRow("--load-config") << "/nonexistent/effects_cfg.bin" << "";
    QTest::newRow("--load-ui") << "" << "/nonexistent/ui.json";
}

void MainWindowTest::proxyKeepsLinkInsteadOfOfflineLoad()
{
    QFETCH(QString, loadConfig);
    QFETCH(QString, loadUi);
    ScriptedPrompt prompt;
    devsim::SimulatedDevice proxy(devsim::Transport::Proxy);
    QVERIFY(proxy.start());
    ScopeGuard closeFirst([this] {
        m_model->closeContext();
        m_model->setProxyMode(false);
    });
    // Built directly because makeWindow() has no parameters for the two load options.
    MainWindow w(QStringLiteral("eff"), QString(), QString(), QString(), QString(), proxy.serverName(), loadConfig,
                 loadUi, QString(), false, nullptr);
    // An offline load would close the proxy link with tab 0 disabled: nothing could
    // ever be sent. The link stays and the log says why the file was not loaded.
    QVERIFY(!m_model->closed());
    QVERIFY(prompt.asks().isEmpty());
    QVERIFY(child<QPlainTextEdit>(w, "logEdit")->toPlainText().contains(QStringLiteral("proxy mode")));
    // A link that merely counts as open would not be enough: requests must still arrive at the
    // device after the load was turned down.
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.requests().isEmpty(), 60000);
}

void MainWindowTest::languageChangeKeepsWorkTypeTexts()
{
    // eq is the type whose action texts differ from the "Load Effect File" wording of eff and aec.
    // A language change that put the general texts back would show here.
    auto w = makeWindow(QStringLiteral("eq"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w.get(), &change);
    QCOMPARE(w->windowTitle(), kTitle);
    QCOMPARE(child<QTabWidget>(*w, "tabWidget")->tabText(1), QStringLiteral("Audio Config"));
    QCOMPARE(child<QAction>(*w, "actionLoad_Effect_File")->text(), QStringLiteral("Import Firmware Configuration"));
    QCOMPARE(child<QAction>(*w, "actionSave_Effect_File")->text(), QStringLiteral("Export Firmware Configuration"));
}

void MainWindowTest::initialSyncShowsViewAndStartsPoll_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("polls");
    QTest::newRow("eff polls") << "eff" << 6 << true;
    QTest::newRow("eq polls") << "eq" << 5 << true;
    // The view is shown for this channel as well; only the polling is left out.
    QTest::newRow("aec never polls") << "aec" << 8 << false;
}

void MainWindowTest::initialSyncShowsViewAndStartsPoll()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(bool, polls);
    auto w = makeWindow(type);
    // Building the window must not start the poll; it begins with the end of the sync. Without
    // this check a timer that was already running would pass the last comparison.
    QVERIFY(!activePollTimer(*w));
    // Stands in for a real sync. The results are read with no wait in between, so the window has
    // to react within the emit.
    emit m_model->infoInitialSyncFinished(channel);
    QCOMPARE(child<QTabWidget>(*w, "tabWidget")->currentIndex(), 1);
    QCOMPARE(activePollTimer(*w) != nullptr, polls);
}

void MainWindowTest::commandOutcomesReachStatusBarAndLog()
{
    auto w = makeWindow(QStringLiteral("eff"));
    auto* log = child<QPlainTextEdit>(*w, "logEdit");
    emit m_model->infoCommandFailed(QStringLiteral("send buffer failed"));
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("send buffer failed"));
    QCOMPARE(w->statusBar()->styleSheet(), QStringLiteral("color: red"));
    // This variant turns the status bar green but adds no line to the log, which is why four
    // signals leave three lines below.
    emit m_model->infoCommandSuccessedNoLog(QStringLiteral("send buffer successed"));
    QCOMPARE(w->statusBar()->styleSheet(), QStringLiteral("color: green"));
    emit m_model->infoCommandSuccessed(QStringLiteral("query version successed"));
    emit m_model->infoLog(QStringLiteral("a log line"));
    // Each line carries the time it was added.
    QString text = log->toPlainText();
    // The real clock is used here, so the stamps cannot be predicted. With the multiline option ^
    // matches at each line start, and a line without a stamp in this form would still compare
    // equal.
    text.replace(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  "),
                                    QRegularExpression::MultilineOption),
                 QString());
    QCOMPARE(text, QStringLiteral("send buffer failed\nquery version successed\na log line"));
    child<QPushButton>(*w, "clearLogButton")->click();
    QVERIFY(log->toPlainText().isEmpty());
}

void MainWindowTest::unknownCommandPromptOverActiveWindow()
{
    auto w = makeWindow(QStringLiteral("eff"));
    w->show();
    // The signal carries nothing but a text, so the test sends the one the model itself would use,
    // translated in the model's context.
    const QString unknown = QCoreApplication::translate("GlobalModel", "unknown command");
    const auto boxesOver = [](QWidget* parent) {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : parent->findChildren<QMessageBox*>()) {
            // Boxes that were made but are hidden stay children of their parent and must not
            // count.
            if (box->isVisible())
                shown.append(box);
        }
        return shown;
    };

    // Audio-effect channel: no box even over another window.
    auto dialog = std::make_unique<QDialog>();
    dialog->show();
    dialog->activateWindow();
    // The window system activates a window some time after the request. The prompt depends on
    // which window is active, so the signal must wait for this.
    QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
    emit m_model->infoCommandFailed(unknown);
    QVERIFY(boxesOver(dialog.get()).isEmpty());

    // Audio-toolkit channel: the box comes over the active edit dialog.
    m_model->setCurrentChannel(17);
    emit m_model->infoCommandFailed(unknown);
    QList<QMessageBox*> boxes = boxesOver(dialog.get());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Unknow command, please make sure the module is enabled in the SDK."));
    QCOMPARE(boxes.first()->windowTitle(), kTitle);

    // The dialog (and the box with it) goes; the next prompt makes a new box.
    QPointer<QMessageBox> first = boxes.first();
    dialog.reset();
    QVERIFY(first.isNull());
    auto other = std::make_unique<QDialog>();
    other->show();
    other->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), other.get());
    // The earlier box is gone by now, so the window has to make a new one and must not hold on to
    // the old pointer.
    emit m_model->infoCommandFailed(unknown);
    QCOMPARE(boxesOver(other.get()).size(), 1);

    // Over the main window itself nothing shows.
    other.reset();
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w.get());
    emit m_model->infoCommandFailed(unknown);
    // A hidden box below the main window is allowed here; a visible one is not.
    for (QMessageBox* box : w->findChildren<QMessageBox*>())
        QVERIFY(!box->isVisible());
    // Put back by hand, as cleanup() does not touch the current channel.
    m_model->setCurrentChannel(6);
}

void MainWindowTest::missingHelpDocumentIsReported_data()
{
    QTest::addColumn<bool>("viaManualMenu");
    QTest::newRow("About: Help") << false;
    QTest::newRow("the Manual menu's entry") << true;
}

void MainWindowTest::missingHelpDocumentIsReported()
{
    QFETCH(bool, viaManualMenu);
    ScriptedPrompt prompt;
    auto w = makeWindow(QStringLiteral("eff"));
    auto* manual = child<QMenu>(*w, "menuManual");
    // Opening the menu chooses nothing: no box yet.
    emit manual->aboutToShow();
    QCOMPARE(prompt.asks().size(), 0);
    // Both ways in must end in the same single warning, so the checks after the branch are shared.
    if (viaManualMenu) {
        QCOMPARE(manual->actions().size(), 1);
        QCOMPARE(manual->actions().at(0)->text(), QStringLiteral("help.pdf"));
        manual->actions().at(0)->trigger();
    } else {
        child<QAction>(*w, "actionHelp")->trigger();
    }
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks().at(0).title, QStringLiteral("failed to find help file"));
    // The document is looked for beside the running program, here the test's own executable. The
    // test needs the file to be absent there, and the warning must name the full path.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc/help.pdf"));
    QCOMPARE(prompt.asks().at(0).text, QStringLiteral("file %1 not found, your installtion may be incomplete").arg(path));
}

void MainWindowTest::copyrightOpensLogo()
{
    auto w = makeWindow(QStringLiteral("eff"));
    QString shown;
    // Set before the trigger, since the modal dialog would hold up trigger() until its button is
    // pressed. The name stays empty if no modal opens.
    whenModalShown([&shown](QWidget* modal) {
        shown = modal->objectName();
        modal->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    });
    child<QAction>(*w, "actionCopyright")->trigger();
    QCOMPARE(shown, QStringLiteral("CopyrightDialog"));
}

void MainWindowTest::closingAcceptsOpenEditDialogs()
{
    auto w = makeWindow(QStringLiteral("eff"));
    w->show();
    QDialog edit;
    edit.show();
    // The model only hears of the dialog, which stays a local of this test. It is unregistered
    // before it goes out of scope, so that the model is not left with a dead pointer.
    m_model->registerDialog(&edit);
    // Closing has to succeed although an edit dialog is open, and that dialog must end as
    // accepted, not as rejected.
    QVERIFY(w->close());
    m_model->unregisterDialog(&edit);
    QCOMPARE(edit.result(), int(QDialog::Accepted));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
