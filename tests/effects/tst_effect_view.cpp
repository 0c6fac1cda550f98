/*
 * Drives an AudioEffectView by emitting the model's signals by hand and checks what the widget
 * shows, which commands end up queued and what is written to or read from configuration files. In
 * most tests a ViewFixture installs its own model as the global one, fills a channel with modes
 * and creates the view. infoInitialQueryFinished then gives the pages, a later event loop turn
 * makes the first of them, and infoInitialSyncFinished enables the view. Sent traffic is read back
 * from the model's queue as "kind@channel" labels, and dialogs are answered and recorded by a
 * ScriptedPrompt. The last test runs a plain GlobalModel against a simulated device instead.
 */
#include "comm/CommCmd.h"
#include "comm/CommMetaTypes.h"
#include "comm/CommTiming.h"
#include "devsim/SimulatedDevice.h"
#include "effects/AudioEffectView.h"
#include "effects/EffectConfigImage.h"
#include "effects/EffectPanelRegistry.h"
#include "model/EffectModel.h"
#include "platform/ScriptedPrompt.h"
#include "support/CtrlTestModel.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "widgets/Spoiler.h"

#include <QComboBox>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Marker sent in place of a channel number. A view on channel 5 must stay disabled when a sync
// signal carries it.
constexpr int kMultiChannel = 0x0FFFEEEE;

// The using-declarations make protected state writable, so a test can pretend the port is closed,
// switch the SDK flag or set a version without any device answering.
class ViewTestModel : public CtrlTestModel
{
public:
    using GlobalModel::m_closed;
    using GlobalModel::m_sdkIsZq33nV0711;
    using GlobalModel::m_versions;
};

// Counts the panels (whole sections) moved into a parent while it watches. One made as a
// child is not whole yet when its parent is set.
class SectionMoves : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // While a widget's base constructor runs, the virtual metaObject() still answers for the
        // base class, so the cast to Spoiler fails. A panel constructed with its parent is
        // therefore not counted, while setParent() on a finished one is.
        if (event->type() == QEvent::ParentChange && qobject_cast<Spoiler*>(watched))
            ++count;
        // False lets the event go on to the widget; true would swallow it and change the behaviour
        // being measured.
        return false;
    }
};

// Counts the enabled-state changes a widget goes through.
class EnabledChanges : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Both directions count, so a page disabled and enabled again gives 2 even though its end
        // state equals its start.
        if (event->type() == QEvent::EnabledChange)
            ++count;
        return false;
    }
};

// A controller on a recording sink with three modes of a channel, installed for the view.
struct ViewFixture
{
    // The order matters: the view gets only a channel number and finds its model through the
    // global pointer, so the model is installed first. The modes are put straight into the model
    // with no signal, and the view hears of them when a test emits one. modeCount may be 0 to 3,
    // since the group and name tables have three rows.
    explicit ViewFixture(int channel = 6, int modeCount = 3) : channel(channel)
    {
        previous = setEffectModel(&model);
        model.openAndHold(channel);
        // Five groups in all (2 + 1 + 2). The import and resync tests expect exactly five
        // CCT_SendBuffer commands because of this table, so a change here changes their counts.
        const std::vector<std::vector<int>> groups{{0x1001, 0x1005}, {0x1003}, {0x1004, 0x1002}};
        const QStringList names{"Music", "Movie", "Game"};
        for (int i = 0; i < modeCount; ++i)
            model.m_modes[channel].push_back(createModeContext(channel, i, 0x3000 + i, names[i], groups[size_t(i)]));
        // These four numbers come back as bytes 1 to 4 of the exported image, after a leading 02.
        model.m_versions[channel] = EQVer{1, 2, 3, 4};
        view = std::make_unique<AudioEffectView>(channel);
    }
    // Tears down in dependency order: the view first, because its widgets reach the values, then
    // the modes. Deletions still waiting in the event queue are run while this model is installed,
    // and the previous one comes back last.
    ~ViewFixture()
    {
        view.reset();
        model.m_modes.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setEffectModel(previous);
    }
    // Brings the view to its normal working state: pages known, page 0 shown, view enabled. A
    // QVERIFY that fails here returns from this helper alone, without the sync signal, and the
    // calling test carries on.
    void showModes()
    {
        emit model.infoInitialQueryFinished(channel);
        // The first page comes in the next turn of the event loop.
        QVERIFY(QTest::qWaitFor([this] { return view->currentPage() == 0; }));
        emit model.infoInitialSyncFinished(channel);
    }
    // Nothing is checked on the way: the group must belong to that mode and the value at index
    // must really be an IntValue. For example value(2, 0x1004, 1) is the second value of the first
    // group of "Game".
    IntValue* value(int mode, int groupId, int index)
    {
        return static_cast<IntValue*>(
            model.modes(channel)[size_t(mode)]->registry()->findGroup(groupId)->values()[size_t(index)]);
    }
    // Kind and channel of every pending command: "6:SendBuffer"-like labels by kind number.
    QStringList pending() const
    {
        // The labels keep the queue's order, so a test can compare a whole list or cut off what
        // was there before with mid().
        QStringList out;
        for (const CommandQueueEntry& e : model.pendingCommands())
            out << QStringLiteral("%1@%2").arg(int(e.cmd->type())).arg(e.cmd->channel());
        return out;
    }

    int channel;
    ViewTestModel model;
    // The model that was installed before this one. Fixtures may nest as long as the inner one is
    // destroyed first.
    GlobalModel* previous = nullptr;
    std::unique_ptr<AudioEffectView> view;
};

// Must build the same text as ViewFixture::pending(), since expected and actual labels are
// compared as strings.
QString label(CommCmdTy type, int channel)
{
    return QStringLiteral("%1@%2").arg(int(type)).arg(channel);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing it with a real image fails without
    // a separate check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. The bytes are flushed when the QFile goes out of scope, so
    // the path can be read as soon as this returns.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the image straight from the model's version and modes, without the view. Tests use it as
// the reference for an export and as the content of a file to import.
QByteArray channelImage(GlobalModel& model, int channel)
{
    QByteArray image;
    buildEffectConfigImage(channel, model.versions()[channel], model.modes(channel), &image, nullptr);
    return image;
}

} // namespace

class EffectViewTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the tests. The panel builders have to be registered by then, because modes
    // and pages are made from the group ids alone.
    void initTestCase()
    {
        registerCommMetaTypes();
        registerEffectPanels();
    }

    void modesGivePagesAndTheViewWaitsForSync();
    void modeBoxAsksTheDeviceAndTheConfirmationSwitches();
    void aModeChangedAtOnceLeavesThePagesEnabled();
    void panelsAreMadeInTheirPage();
    void aModeShownBeforeTheFirstPageKeepsItsPlace();
    void saveButtonShowsOnThreadedLinksOnly_data();
    void saveButtonShowsOnThreadedLinksOnly();
    void notificationsOfOtherChannelsAreIgnored();
    void wrongPasswordEmptiesTheView();
    void exportWithoutModesSaysWhyAndAsksNoFile();
    void exportAndImportRoundTrip();
    void failedExportIsReportedAsFailure();
    void damagedImportChangesAndSendsNothing();
    void loadConfigFileReportsTheLoad();
    void saveToDevice_data();
    void saveToDevice();
    void clearStaysHiddenAndClearsOnItsChannel();
    void resyncSendsEverythingThenANoop();
    void panelsOutliveAChannelResetWhileShown();
    void aClosedConfigurationGoesAfterItsPages();
    void aClosedConfigurationWaitsOutAnEventLoopOpenedMeanwhile();
    void editReachesTheSimulatedDevice();
};

void EffectViewTest::modesGivePagesAndTheViewWaitsForSync()
{
    ViewFixture f;
    emit f.model.infoInitialQueryFinished(6);
    // pageCount() follows the modes while pageStack()->count() follows the pages made so far: 3
    // against 0 here, and 3 against 1 after the next turn.
    QCOMPARE(f.view->pageCount(), 3);
    // The first page comes in the next turn: the values and the first panels are not
    // made in one stretch.
    QCOMPARE(f.view->pageStack()->count(), 0);
    QTRY_COMPARE(f.view->currentPage(), 0);
    QCOMPARE(f.view->pageStack()->count(), 1); // the other pages wait for their modes
    QCOMPARE(f.view->modeBox()->count(), 3);
    QCOMPARE(f.view->modeBox()->itemText(1), QStringLiteral("Movie"));
    QCOMPARE(f.view->modeBox()->currentIndex(), 0);
    QCOMPARE(f.view->currentPage(), 0);
    // Having a page to show is not enough: the view stays disabled until the sync signal at the
    // end of this test.
    QVERIFY(!f.view->isEnabled());
    // Building the pages asks the device nothing.
    QCOMPARE(f.pending(), QStringList());
    // The page took the panel layout; nothing can take it a second time.
    QCOMPARE(f.model.modes(6)[0]->registry()->panelLayout(), nullptr);
    // madePage() only looks and gives null for a page not made yet, whereas page() makes it on
    // demand, as the scroll bar checks below rely on.
    QVERIFY(!f.view->madePage(2));
    QVERIFY(f.model.modes(6)[2]->registry()->findGroup(0x1004)); // the values are there
    QCOMPARE(f.view->page(2)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(f.view->page(2)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.view->currentPage(), 0); // asking for a page does not show it

    emit f.model.infoInitialSyncFinished(6);
    QVERIFY(f.view->isEnabled());
}

void EffectViewTest::aModeShownBeforeTheFirstPageKeepsItsPlace()
{
    // Three cases where something happens between the query signal and the turn that makes the
    // first page.
    ViewFixture f;
    emit f.model.infoInitialQueryFinished(6);
    emit f.model.infoModeChanged(6, 2);
    // The confirmed page becomes current at once, but its panels may come later, hence the wait on
    // pageHasPanels() below.
    QCOMPARE(f.view->currentPage(), 2);
    // The turn that would have made the first page has passed.
    QTRY_VERIFY(f.view->pageHasPanels(2));
    // Gives a leftover first-page turn one more chance to run. If it did not notice that page 2 is
    // shown, it would switch back to page 0 and build that page for nothing.
    QCoreApplication::processEvents();
    QCOMPARE(f.view->currentPage(), 2);
    QVERIFY(!f.view->madePage(0));
    // A configuration replaced before that turn gets its own first page.
    emit f.model.infoInitialQueryFinished(6);
    // The second query replaces the configuration while the first one's page is still due. Exactly
    // one page must come of the two signals, or the stack would hold a page of modes that are
    // gone.
    emit f.model.infoInitialQueryFinished(6);
    QTRY_COMPARE(f.view->currentPage(), 0);
    QCOMPARE(f.view->pageStack()->count(), 1);
    // The first mode confirmed at once (an offline model does so) leaves its page to
    // that turn as well.
    emit f.model.infoInitialQueryFinished(6);
    emit f.model.infoModeChanged(6, 0);
    // No page is current yet (-1) although the mode box already stands at mode 0.
    QCOMPARE(f.view->currentPage(), -1);
    QCOMPARE(f.view->modeBox()->currentIndex(), 0);
    QTRY_COMPARE(f.view->currentPage(), 0);
    QVERIFY(f.view->pageHasPanels(0));
}

void EffectViewTest::modeBoxAsksTheDeviceAndTheConfirmationSwitches()
{
    ViewFixture f;
    f.showModes();
    // Choosing a mode only sends a request. The old page stays in front, disabled, until the
    // device confirms; switching at once would show a mode the device may not be in.
    f.view->modeBox()->setCurrentIndex(2);
    QVERIFY(!f.view->page(0)->isEnabled());
    QCOMPARE(f.view->currentPage(), 0);
    QCOMPARE(f.pending(), QStringList{label(CCT_ChangeMode, 6)});

    emit f.model.infoModeChanged(6, 2);
    QCOMPARE(f.view->currentPage(), 2);
    QVERIFY(f.view->page(0)->isEnabled());
    QCOMPARE(f.view->modeBox()->currentIndex(), 2);
    QCOMPARE(f.pending().size(), 1); // the confirmation does not ask again

    // With three modes the valid indexes are 0 to 2, so 5 and -1 must leave both the page and the
    // mode box alone.
    emit f.model.infoModeChanged(6, 5);
    emit f.model.infoModeChanged(6, -1);
    QCOMPARE(f.view->currentPage(), 2);
    QCOMPARE(f.view->modeBox()->currentIndex(), 2);
}

void EffectViewTest::aModeChangedAtOnceLeavesThePagesEnabled()
{
    ViewFixture f;
    f.showModes();
    f.view->show();
    f.model.m_closed = true; // no device: the mode changes at once
    // Page 0 is fetched before the filter goes on, so the count covers nothing but the mode
    // changes below.
    QScrollArea* first = f.view->page(0);
    EnabledChanges changes;
    first->installEventFilter(&changes);
    f.view->modeBox()->setCurrentIndex(2);
    QCOMPARE(f.view->currentPage(), 2);
    QCOMPARE(f.pending(), QStringList());
    // The end state alone could not show this: a page disabled and enabled again within the call
    // would also end up enabled, but with a count of 2.
    QCOMPARE(changes.count, 0);
    QVERIFY(first->isEnabled());
    QVERIFY(f.view->page(2)->isEnabled());
    // The way back meets a page that is already made, which must not be left disabled either.
    f.view->modeBox()->setCurrentIndex(0);
    QCOMPARE(f.view->currentPage(), 0);
    QVERIFY(f.view->page(2)->isEnabled());
    // Taken off by hand while both objects exist: changes is declared after f and is destroyed
    // before the page.
    first->removeEventFilter(&changes);
}

// A panel moved into its page would have every widget in it styled again.
void EffectViewTest::panelsAreMadeInTheirPage()
{
    ViewFixture f;
    f.showModes();
    f.view->show();
    SectionMoves moves;
    // A filter on the application sees the events of every object in this thread, so it is
    // installed for the one call that makes the page and taken off right after.
    qApp->installEventFilter(&moves);
    QScrollArea* page = f.view->page(2);
    qApp->removeEventFilter(&moves);
    QVERIFY(page);
    // Nested sections are left out by looking at direct children only. Mode 2 has the groups
    // 0x1004 and 0x1002, hence two panels.
    const QList<Spoiler*> panels = page->widget()->findChildren<Spoiler*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 2);
    QCOMPARE(moves.count, 0);
    QCOMPARE(page->widget()->layout()->indexOf(panels[0]), 1); // after the fold buttons
    // Panels asked for before their page come in whole.
    ViewFixture early;
    // This fixture's model is installed over the first one's; going out of scope first, it hands
    // that one back.
    early.showModes();
    // Asking for the layout makes the panels before any page exists. page(2) then has to take over
    // that layout with both panels instead of coming up empty.
    QVERIFY(early.model.modes(6)[2]->registry()->panelLayout());
    QScrollArea* later = early.view->page(2);
    QCOMPARE(later->widget()->findChildren<Spoiler*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
}

void EffectViewTest::saveButtonShowsOnThreadedLinksOnly_data()
{
    // The link text picks which sink flag the test sets; "plain" sets none of them.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("zq33n");
    QTest::addColumn<bool>("shown");
    QTest::newRow("plain serial") << "plain" << false << false;
    QTest::newRow("Bluetooth serial") << "bt" << false << true;
    QTest::newRow("asynchronous serial") << "async" << false << true;
    QTest::newRow("proxy") << "proxy" << false << true;
    // The SDK flag wins over the link: Bluetooth alone would show the button.
    QTest::newRow("ZQ33N 0.7.1.1 on Bluetooth") << "bt" << true << false;
}

void EffectViewTest::saveButtonShowsOnThreadedLinksOnly()
{
    QFETCH(QString, link);
    QFETCH(bool, zq33n);
    QFETCH(bool, shown);
    ViewFixture f;
    // The flags change after the view was constructed, so the button's visibility has to be worked
    // out when the modes arrive. A value cached in the constructor would fail every row that
    // expects a visible button.
    f.model.sink().bluetooth = link == "bt";
    f.model.sink().async = link == "async";
    f.model.sink().proxy = link == "proxy";
    f.model.m_sdkIsZq33nV0711 = zq33n;
    // A child of a window that is not shown always reports isVisible() as false, so without this
    // the checks below would prove nothing.
    f.view->show();
    QVERIFY(!f.view->saveConfigButton()->isVisible());
    f.showModes();
    QCOMPARE(f.view->saveConfigButton()->isVisible(), shown);
    QVERIFY(!f.view->clearConfigButton()->isVisible());
    QCOMPARE(f.view->resyncButton()->isEnabled(), !zq33n);
    QCOMPARE(f.view->saveConfigButton()->isEnabled(), !zq33n);
}

void EffectViewTest::notificationsOfOtherChannelsAreIgnored()
{
    ViewFixture f(5);
    emit f.model.infoInitialQueryFinished(5);
    QCOMPARE(f.view->pageCount(), 3);
    QTRY_COMPARE(f.view->currentPage(), 0);

    // The microphone query of the multi-channel form, and the marker itself.
    emit f.model.infoInitialSyncFinished(32);
    emit f.model.infoInitialSyncFinished(kMultiChannel);
    QVERIFY(!f.view->isEnabled());

    // Created before the signals for channel 6, so a password warning raised by mistake would be
    // recorded and counted below.
    ScriptedPrompt prompt;
    emit f.model.infoInitialQueryFinished(6);
    emit f.model.infoInvalidPassword(6);
    emit f.model.infoModeChanged(6, 1);
    QCOMPARE(f.view->pageCount(), 3);
    QCOMPARE(f.view->currentPage(), 0);
    QCOMPARE(prompt.asks().size(), 0);
    // The wrong password on channel 6 must not empty the modes of channel 5.
    QCOMPARE(int(f.model.modes(5).size()), 3);

    // The same signals with the view's own channel do take effect, which shows that the channel
    // number made the difference above.
    emit f.model.infoInitialSyncFinished(5);
    QVERIFY(f.view->isEnabled());
    emit f.model.infoModeChanged(5, 1);
    QCOMPARE(f.view->currentPage(), 1);
}

void EffectViewTest::wrongPasswordEmptiesTheView()
{
    ViewFixture f;
    f.showModes();
    ScriptedPrompt prompt;
    emit f.model.infoInvalidPassword(6);
    QCOMPARE(f.view->pageCount(), 0);
    QCOMPARE(f.view->pageStack()->count(), 0);
    QCOMPARE(f.view->modeBox()->count(), 0);
    // The test only emitted the signal; the modes in the model have to go along with the pages and
    // the entries of the mode box.
    QVERIFY(f.model.modes(6).empty());
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks()[0].title, QStringLiteral("Wrong password"));
    QCOMPARE(prompt.asks()[0].text, QStringLiteral("Wrong password"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void EffectViewTest::exportWithoutModesSaysWhyAndAsksNoFile()
{
    ViewFixture f(6, 0);
    // No path is queued. A file dialog would still be recorded as an ask, so the single warning
    // counted below also proves that none was opened.
    ScriptedPrompt prompt;
    QSignalSpy saved(f.view.get(), &AudioEffectView::emitSaveFirmware);
    QSignalSpy loaded(f.view.get(), &AudioEffectView::emitLoadFirmware);
    f.view->exportButton()->click();
    f.view->importButton()->click();
    // Export says why it cannot (no file dialog); import has nothing to load into.
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks().at(0).title, QStringLiteral("Save File Failed"));
    QCOMPARE(prompt.asks().at(0).text,
             QStringLiteral("nothing to save: no configuration was read from a device or loaded from a file"));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(loaded.count(), 0);
}

void EffectViewTest::exportAndImportRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("effects_cfg.bin");
    ViewFixture f;
    f.showModes();
    // Two values leave their defaults before the image is taken, so an import that merely reset
    // everything would not pass.
    f.value(0, 0x1001, 0)->setValue(150);
    f.value(2, 0x1004, 1)->setValue(60);
    const QByteArray expected = channelImage(f.model, 6);

    ScriptedPrompt prompt;
    QSignalSpy saved(f.view.get(), &AudioEffectView::emitSaveFirmware);
    QSignalSpy confirmed(&f.model, &GlobalModel::infoCommandSuccessed);
    prompt.answerPath(path);
    f.view->exportButton()->click();
    QCOMPARE(saved.count(), 1);
    // The status bar line that confirms the export.
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(confirmed.at(0).at(0).toString(), "config file saved to " + QDir::toNativeSeparators(path));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompt.asks()[0].title, QStringLiteral("Save Audio Effect File"));
    QCOMPARE(readFile(path).toHex(), expected.toHex());
    // The head of the image is 02 followed by the version 1, 2, 3, 4 that the fixture sets.
    QCOMPARE(expected.left(5).toHex(), QByteArray("0201020304"));

    // Edits after the export, then the import brings the exported values back and
    // sends every group of every mode again, then selects the current mode.
    f.value(0, 0x1001, 0)->setValue(20);
    f.value(1, 0x1003, 2)->setValue(230);
    // Counted after the edits, because those queue commands too. Everything past this position was
    // sent by the import.
    const int before = int(f.model.pendingCommands().size());
    QSignalSpy loaded(f.view.get(), &AudioEffectView::emitLoadFirmware);
    prompt.answerPath(path);
    f.view->importButton()->click();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::OpenFile);
    QCOMPARE(f.value(0, 0x1001, 0)->value(), 150);
    // This value was not touched before the export, so the file holds its original 100 and the 230
    // must be gone.
    QCOMPARE(f.value(1, 0x1003, 2)->value(), 100);
    QCOMPARE(f.value(2, 0x1004, 1)->value(), 60);
    QCOMPARE(channelImage(f.model, 6).toHex(), expected.toHex());
    const QStringList sent = f.pending().mid(before);
    // One buffer for each group: 2 for "Music", 1 for "Movie" and 2 for "Game". The mode selection
    // has to follow all of them.
    QCOMPARE(sent.count(label(CCT_SendBuffer, 6)), 5);
    QCOMPARE(sent.last(), label(CCT_ChangeMode, 6));
}

void EffectViewTest::failedExportIsReportedAsFailure()
{
    QTemporaryDir dir;
    ViewFixture f;
    f.showModes();
    ScriptedPrompt prompt;
    QSignalSpy saved(f.view.get(), &AudioEffectView::emitSaveFirmware);
    QSignalSpy confirmed(&f.model, &GlobalModel::infoCommandSuccessed);
    // The directory "missing" is never created, so opening the file for writing fails.
    const QString path = dir.filePath("missing/effects_cfg.bin");
    prompt.answerPath(path);
    f.view->exportButton()->click();
    QCOMPARE(saved.count(), 0);
    QCOMPARE(confirmed.count(), 0);
    // The first ask is the file dialog itself, the second the warning about the failed write.
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks()[1].title, QStringLiteral("Save File Failed"));
    QVERIFY(prompt.asks()[1].text.startsWith("Error: " + path + ":"));
    QVERIFY(!QFile::exists(path));

    QString error;
    // Called directly, the writer reports through the error text; the warning box belongs to the
    // button's path.
    QVERIFY(!f.view->writeConfigFile(path, &error));
    QVERIFY(!error.isEmpty());

    // A mode whose sequence number is a marker tag cannot be written at all.
    f.model.m_modes[6][1]->setSeq(0xFFFF);
    const QString good = dir.filePath("effects_cfg.bin");
    QVERIFY(!f.view->writeConfigFile(good, &error));
    QVERIFY2(error.contains("sequence number"), qPrintable(error));
    // A configuration that cannot be encoded must not leave an empty or half-written file behind.
    QVERIFY(!QFile::exists(good));
    QCOMPARE(f.view->buildConfigFile(), nullptr);
}

void EffectViewTest::damagedImportChangesAndSendsNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("effects_cfg.bin");
    ViewFixture f;
    f.showModes();
    // 150 goes into the image and 30 stays in the group, so any value taken from the damaged file
    // would show up as 150.
    f.value(0, 0x1001, 0)->setValue(150);
    QByteArray image = channelImage(f.model, 6);
    f.value(0, 0x1001, 0)->setValue(30);
    // The first image byte of the first item: its CRC no longer holds.
    image[5 + 4 + 6] = char(image[5 + 4 + 6] ^ 0x01);
    QVERIFY(writeFile(path, image));

    ScriptedPrompt prompt;
    QSignalSpy loaded(f.view.get(), &AudioEffectView::emitLoadFirmware);
    const int before = int(f.model.pendingCommands().size());
    prompt.answerPath(path);
    QVERIFY(!f.view->loadEffectFile());
    f.view->importButton()->click(); // no answer: cancelled
    QCOMPARE(loaded.count(), 0);
    // The asks are the answered file dialog, the warning about the damaged file, and the second
    // file dialog. Cancelling that one adds no warning.
    QCOMPARE(prompt.asks().size(), 3);
    QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks()[1].title, QStringLiteral("invalid config file"));
    QCOMPARE(prompt.asks()[1].text, QStringLiteral("failed to parse config file"));
    QCOMPARE(f.value(0, 0x1001, 0)->value(), 30);
    QCOMPARE(int(f.model.pendingCommands().size()), before);
}

void EffectViewTest::loadConfigFileReportsTheLoad()
{
    QTemporaryDir dir;
    ViewFixture f;
    f.showModes();
    ScriptedPrompt prompt;
    const QString wrong = dir.filePath("wrong.bin");
    // Five bytes shaped like the head of an image but starting with 03, where an exported one
    // starts with 02. This gives the "Wrong File" warning, not the one for a damaged image.
    QVERIFY(writeFile(wrong, QByteArray::fromHex("0301000000")));
    QVERIFY(!f.view->loadConfigFile(wrong));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].title, QStringLiteral("Wrong File"));

    const QString good = dir.filePath("effects_cfg.bin");
    QVERIFY(writeFile(good, channelImage(f.model, 6)));
    QVERIFY(f.view->loadConfigFile(good));
    // The loaded modes replace the old ones; appending them would give 6.
    QCOMPARE(int(f.model.modes(6).size()), 3);
    // The offline model replaced the shown one: its pages are the new modes'.
    QCOMPARE(f.view->pageCount(), 3);
    QCOMPARE(f.view->modeBox()->itemText(2), QStringLiteral("Game"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void EffectViewTest::saveToDevice_data()
{
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<int>("type");
    // The command kind travels as an int and is cast back to CommCmdTy when the expected label is
    // built.
    QTest::addColumn<int>("frameChannel");
    QTest::newRow("plain serial writes the file directly") << false << int(CCT_WriteFileSize) << 6;
    // The expected channel is the one the command carries, not the view's: over Bluetooth the view
    // of channel 6 sends on 18.
    QTest::newRow("Bluetooth prepares a flash write on 18") << true << int(CCT_PrepareWriteFile) << 18;
}

void EffectViewTest::saveToDevice()
{
    QFETCH(bool, bluetooth);
    QFETCH(int, type);
    QFETCH(int, frameChannel);
    ViewFixture f;
    f.model.sink().bluetooth = bluetooth;
    f.showModes();
    QSignalSpy spy(f.view.get(), &AudioEffectView::emitSaveConfigToDevice);
    // click() works on a hidden button as long as it is enabled, which the plain serial row needs
    // because the button is not shown there.
    f.view->saveConfigButton()->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!f.view->saveConfigButton()->isEnabled());
    QCOMPARE(f.pending(), QStringList{label(CommCmdTy(type), frameChannel)});
    // The file id of the effect channel's configuration file is 2.
    QCOMPARE(qFromLittleEndian<qint32>(payloadOf(f.model.pendingCommands().front().cmd).constData() + 4), 2);
}

void EffectViewTest::clearStaysHiddenAndClearsOnItsChannel()
{
    ViewFixture f;
    f.view->show();
    f.showModes();
    QVERIFY(!f.view->clearConfigButton()->isVisible());
    f.view->clearConfigButton()->click();
    QVERIFY(!f.view->clearConfigButton()->isEnabled());
    QCOMPARE(f.pending(), QStringList{label(CCT_WriteFileSize, 6)});
    // The click disabled the button, and it stays so until this setter is called.
    f.view->setClearConfigButtonEnabled(true);
    QVERIFY(f.view->clearConfigButton()->isEnabled());
}

void EffectViewTest::resyncSendsEverythingThenANoop()
{
    ViewFixture f;
    f.showModes();
    f.view->resyncButton()->click();
    QVERIFY(!f.view->isEnabled());
    QStringList expected;
    for (int i = 0; i < 5; ++i)
        expected << label(CCT_SendBuffer, 6);
    expected << label(CCT_Noop, 6);
    // The whole list is compared, so an extra command, a missing group or a Noop ahead of a buffer
    // fails the test.
    QCOMPARE(f.pending(), expected);
}

void EffectViewTest::panelsOutliveAChannelResetWhileShown()
{
    ViewFixture f;
    f.showModes();
    f.view->show();
    IntValue* dry = f.value(0, 0x1001, 0);
    auto* view = qobject_cast<IntValueView*>(dry->view());
    // The guarded pointer turns null when the spin box is deleted, which the end of the test waits
    // for.
    QPointer<QSpinBox> spin = view->spinBox();
    // The controller drops the modes without telling the view (the multi-channel form's "Start EQ").
    f.model.resetChannel(6);
    QVERIFY(f.model.modes(6).empty());
    // The model no longer holds the mode, yet the edit has to reach a living value: the view keeps
    // its own share of the modes it shows. Without that, the spin box would write into freed
    // memory.
    spin->setValue(42);
    QCOMPARE(dry->value(), 42);
    QCoreApplication::processEvents();

    emit f.model.infoCurrentContextClosed();
    QCOMPARE(f.view->pageCount(), 0);
    QVERIFY(spin); // deleted later, from the event loop
    QVERIFY(QTest::qWaitFor([&spin] { return spin.isNull(); }));
}

void EffectViewTest::aClosedConfigurationGoesAfterItsPages()
{
    // Both orders are tried: the event loop releases the closed configuration, or the view is
    // destroyed while it still holds everything.
    for (const bool viewGoesFirst : {false, true}) {
        ViewFixture f;
        f.showModes();
        f.view->show();
        QVERIFY(f.view->page(2));
        // Weak pointers watch the modes without keeping them alive; shared ones would stop the
        // very release that is tested.
        std::vector<std::weak_ptr<ModeContext>> modes;
        for (const std::shared_ptr<ModeContext>& mode : f.model.modes(6))
            modes.emplace_back(mode);
        const auto released = [&modes] {
            return int(std::count_if(modes.begin(), modes.end(),
                                     [](const std::weak_ptr<ModeContext>& m) { return m.expired(); }));
        };
        QPointer<QScrollArea> first = f.view->madePage(0);
        QPointer<QScrollArea> last = f.view->madePage(2);
        // Starts at -1, so the comparison with 0 below also fails if the last page is never
        // destroyed.
        int releasedAsPagesWent = -1;
        // Runs at the moment the page dies and notes how many modes are gone by then. It must be
        // 0, since the page's widgets still refer to the values of a mode.
        connect(last.data(), &QObject::destroyed, [&] { releasedAsPagesWent = released(); });
        f.model.resetChannel(6); // the view holds the modes alone now
        emit f.model.infoCurrentContextClosed();
        QCOMPARE(f.view->pageCount(), 0);
        // Closing empties the page list at once but releases nothing inside the signal's own call.
        QCOMPARE(released(), 0);
        if (viewGoesFirst) {
            // A view that goes takes what it still holds with it.
            f.view.reset();
        } else {
            QVERIFY(QTest::qWaitFor([&] { return released() == 3; }));
        }
        QVERIFY(!first && !last);
        QCOMPARE(releasedAsPagesWent, 0); // the widgets that reach the values went first
        QCOMPARE(released(), 3);
    }
}

// A dialog opened meanwhile (a box, an editor) runs an event loop of its own, maybe from
// inside a panel's call; nothing of the closed configuration goes while it runs.
void EffectViewTest::aClosedConfigurationWaitsOutAnEventLoopOpenedMeanwhile()
{
    ViewFixture f;
    f.showModes();
    f.view->show();
    std::weak_ptr<ModeContext> mode = f.model.modes(6)[0];
    QPointer<QScrollArea> page = f.view->madePage(0);
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget* w : page->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        widgets.emplace_back(w);
    // Without a minimum, an empty list would satisfy both the check for living widgets and the one
    // for deleted widgets.
    QVERIFY(widgets.size() >= 3); // the fold buttons and the panels
    const auto allThere = [&widgets] {
        return std::none_of(widgets.begin(), widgets.end(), [](const QPointer<QWidget>& w) { return w.isNull(); });
    };
    f.model.resetChannel(6);
    emit f.model.infoCurrentContextClosed();
    QEventLoop dialog;
    // Both flags start false, so a timer that never ran fails the test.
    bool widgetsWhileOpen = false;
    bool modeWhileOpen = false;
    // Timers of one interval run in the order they were started: this one after the
    // first turn of the release.
    QTimer::singleShot(0, &dialog, [&] {
        // Recorded from inside the nested loop; by the time exec() returns, the release may go on.
        widgetsWhileOpen = allThere() && !page.isNull();
        modeWhileOpen = !mode.expired();
        dialog.quit();
    });
    dialog.exec();
    QVERIFY(widgetsWhileOpen);
    QVERIFY(modeWhileOpen);
    // With the nested loop gone, the ordinary waits of the test let the release finish.
    QVERIFY(QTest::qWaitFor([&] { return mode.expired(); }));
    QVERIFY(!page);
    QVERIFY(std::all_of(widgets.begin(), widgets.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }));
}

void EffectViewTest::editReachesTheSimulatedDevice()
{
    // The timing is shared by the whole process, so it is put back at the end.
    const CommTiming saved = CommTiming::current();
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    QVERIFY(dev.start());
    {
        GlobalModel model;
        GlobalModel* previous = setEffectModel(&model);
        AudioEffectView view(6);
        // The spy exists before the port is opened, so the signal cannot be missed.
        QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
        model.openPort(6, dev.portPath(), 115200);
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 20000);
        QCOMPARE(synced.first().first().toInt(), 6);
        // The simulated device serves two modes, not the fixture's three.
        QCOMPARE(view.pageCount(), 2);
        QVERIFY(view.isEnabled());
        // An empty queue here means that what the device receives afterwards comes from the edit.
        QVERIFY(model.pendingCommands().empty());

        // "dry" of the first mode's reverberation panel, through its spin box.
        const std::shared_ptr<ModeContext> music = model.modes(6)[0];
        ValueGroup* reverb = music->registry()->findGroup(0x1001);
        auto* dryView = qobject_cast<IntValueView*>(reverb->values()[0]->view());
        QVERIFY(view.page(0)->isAncestorOf(dryView->spinBox()));
        // Drops what the initial sync sent, so a matching payload found later cannot be an old
        // one.
        dev.clearRequests();
        dryView->spinBox()->setValue(123);

        QByteArray expected;
        for (qint32 word : {0x1001, music->id()}) {
            char le[4];
            qToLittleEndian(word, le);
            expected.append(le, 4);
        }
        // One edited value sends the whole group: 8 bytes of group id and mode id, then 16
        // little-endian words. The first word, 0x7b, is the 123 just entered; the others are the
        // values the device delivered.
        expected += QByteArray::fromHex("7b000000 50000000 46000000 d0070000 3c000000 b4000000 64000000 64000000"
                                        "00000000 64000000 46000000 983a0000 f4010000 0a000000 50460000 50460000");
        QTRY_VERIFY_WITH_TIMEOUT(dev.payloads().contains(expected), 5000);
        QCOMPARE(dev.requests().last().channel, quint32(6));
        // The context is closed while the model and view still exist. The view is declared after
        // the model and so is destroyed before it.
        model.closeContext();
        setEffectModel(previous);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dev.stop();
    CommTiming::setCurrent(saved);
}

QTEST_MAIN(EffectViewTest)
#include "tst_effect_view.moc"
