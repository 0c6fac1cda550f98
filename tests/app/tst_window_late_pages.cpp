// A mode's page gets its panels when it is first shown. Everything the user and the
// device see must be the same whether a page was filled at once or only later: values,
// panels, what is sent, the exported file, the autosave, a resend and an undo in the
// EQ editor. Each case runs once with every page filled right after the connection
// and once with the page filled when its mode is picked, and compares the two. The EQ
// case does the same with the EQ charts, made at once or never.
#include "support/EQEditorFixture.h"
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"
#include "devsim/DeviceState.h"
#include "eq/CurveView.h"
#include "eq/EQEditDialog.h"
#include "eq/EQPointModel.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/EQPointModelValue.h"
#include "values/IntValueView.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

using namespace windowrig;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int panelCount(QWidget* page)
{
    return page ? page->findChildren<Spoiler*>().size() : -1;
}

// Picks a mode in the mode box and waits for the device's confirmation to switch the page.
bool pickMode(AudioEffectView* view, int index)
{
    view->modeBox()->setCurrentIndex(index);
    return QTest::qWaitFor([&] { return view->currentPage() == index; }, 10000);
}

IntValue* intValue(int channel, int mode, int groupId, int index)
{
    const auto& modes = controller()->modes(channel);
    if (mode >= int(modes.size()))
        return nullptr;
    ValueGroup* group = modes[size_t(mode)]->registry()->findGroup(groupId);
    return group ? dynamic_cast<IntValue*>(group->values()[size_t(index)]) : nullptr;
}

// What the export (File menu path), a resend (the button, up to the no-op) and the
// autosave wrote.
struct Saved
{
    QByteArray exported;
    QByteArray autosave;
    QVector<QByteArray> resent;
};

void exportResendAutosave(Rig& rig, AudioEffectView* view, Saved* out)
{
    const QString exportPath = rig.dirPath(QStringLiteral("export.bin"));
    rig.prompt().answerPath(exportPath);
    rig.window()->on_actionSave_Effect_File_triggered();
    out->exported = readFile(exportPath);
    QVERIFY(!out->exported.isEmpty());

    QTRY_VERIFY(controller()->pendingCommands().empty());
    rig.device().clearRequests();
    view->resyncButton()->click();
    QVERIFY(!view->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(view->isEnabled(), 10000);
    out->resent = rig.device().payloads();
    QVERIFY(!out->resent.isEmpty());

    QVERIFY(rig.window()->writeAutosave());
    out->autosave = readFile(Autosave::fileName());
    QVERIFY(!out->autosave.isEmpty());
}

// What one run of the effects case left behind.
struct EffectsOutcome
{
    bool filledBeforePick = false;
    int panels = 0;
    QString dryShown;
    QString pitchShown;
    ImageMap toolImages;
    QByteArray deviceMovie;
    Saved saved;
};

// Second mode "Movie" (reverberation, tone and voice): a value changed before its page
// exists, the page picked, a value typed in it, then export, resend and autosave.
void runEffects(bool fillAtOnce, EffectsOutcome* out)
{
    Rig rig;
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    QVERIFY(view);
    QCOMPARE(view->pageCount(), 2);
    QVERIFY(view->pageHasPanels(0));
    if (fillAtOnce)
        QVERIFY(view->page(1));
    out->filledBeforePick = view->pageHasPanels(1);

    // A change that reaches a value before its page exists (a loaded file or a link does so).
    IntValue* pitch = intValue(6, 1, 0x1003, 1);
    QVERIFY(pitch);
    pitch->setValue(150);
    QVERIFY(pickMode(view, 1));
    QVERIFY(view->pageHasPanels(1));
    QWidget* page = view->madePage(1);
    QVERIFY(page);
    out->panels = panelCount(page);

    IntValue* dry = intValue(6, 1, 0x1001, 0);
    QVERIFY(dry);
    auto* dryView = qobject_cast<IntValueView*>(dry->view());
    QVERIFY(dryView && page->isAncestorOf(dryView->spinBox()));
    dryView->spinBox()->setValue(123);
    QCOMPARE(dry->value(), 123);
    out->dryShown = dryView->spinBox()->text();
    auto* pitchView = qobject_cast<IntValueView*>(pitch->view());
    QVERIFY(pitchView && page->isAncestorOf(pitchView->spinBox()));
    out->pitchShown = pitchView->spinBox()->text();

    const auto movie = qMakePair(quint32(controller()->modes(6)[1]->id()), 0x1001u);
    QTRY_VERIFY(rig.device().channelState(6).values.value(movie) == toolImages(6).value(movie));
    out->deviceMovie = rig.device().channelState(6).values.value(movie);
    out->toolImages = toolImages(6);
    exportResendAutosave(rig, view, &out->saved);
}

// What one run of the EQ case left behind.
struct EqOutcome
{
    bool chartsBefore = false;
    bool chartsAfter = false;
    ImageMap toolImages;
    QByteArray deviceCallEq;
    Saved saved;
};

// The EQ work type: a point of "CALL_EQ" (0x2003) and its total gain changed before
// its page or chart exists, the mode picked, then export, resend and autosave. The
// eager run makes every mode's page and EQ charts right after the connection.
void runEq(bool eager, EqOutcome* out)
{
    Rig rig(QStringLiteral("eq"), 5);
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    QVERIFY(view);
    QCOMPARE(view->pageCount(), 2);
    const auto& modes = controller()->modes(5);
    QCOMPARE(int(modes.size()), 2);
    if (eager) {
        for (int i = 0; i < view->pageCount(); ++i)
            QVERIFY(view->page(i));
        for (const auto& mode : modes)
            mode->registry()->makeEqViews();
    }
    ValueRegistry* registry = modes[1]->registry();
    out->chartsBefore = !registry->eqViews().empty();
    ValueGroup* group = registry->findGroup(0x2003);
    QVERIFY(group && group->values().size() > 2);
    auto* point = dynamic_cast<EQPointModelValue*>(group->values()[2]);
    QVERIFY(point && point->model());
    point->model()->setCenterFreq(1234);
    point->model()->setGain(-4.5);
    point->model()->emitValueChanged();
    auto* gain = dynamic_cast<DoubleValue*>(group->values()[0]);
    QVERIFY(gain);
    gain->setValue(-2.25);
    QVERIFY(pickMode(view, 1));
    QVERIFY(view->pageHasPanels(1));
    out->chartsAfter = !registry->eqViews().empty();

    const auto key = qMakePair(quint32(modes[1]->id()), 0x2003u);
    QTRY_VERIFY(controller()->pendingCommands().empty());
    QTRY_VERIFY(rig.device().channelState(5).values.value(key) == toolImages(5).value(key));
    out->deviceCallEq = rig.device().channelState(5).values.value(key);
    out->toolImages = toolImages(5);
    exportResendAutosave(rig, view, &out->saved);
}

struct UndoOutcome
{
    bool filledBeforePick = false;
    int panels = 0;
    bool moved = false;
    bool undone = false;
    QByteArray before;
    QByteArray after;
    QByteArray onDevice;
    QVector<QByteArray> sent;
};

// The EQ work type's second mode "CALL_EQ" (one EQ group): its editor opened from the
// page, a handle dragged, the drag undone.
void runUndo(bool fillAtOnce, UndoOutcome* out)
{
    Rig rig(QStringLiteral("eq"), 5);
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    QVERIFY(view);
    QCOMPARE(view->pageCount(), 2);
    if (fillAtOnce)
        QVERIFY(view->page(1));
    out->filledBeforePick = view->pageHasPanels(1);
    QVERIFY(pickMode(view, 1));
    QWidget* page = view->madePage(1);
    QVERIFY(page);
    out->panels = panelCount(page);

    ValueGroup* group = controller()->modes(5)[1]->registry()->findGroup(0x2003);
    QVERIFY(group);
    out->before = group->toBytes();
    QPushButton* edit = nullptr;
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Edit"))
            edit = button;
    QVERIFY(edit);

    QTRY_VERIFY(controller()->pendingCommands().empty());
    rig.device().clearRequests();
    ModalAnswerer answer([out, group](QWidget* modal) {
        auto* dialog = qobject_cast<EQEditDialog*>(modal);
        if (!dialog)
            return;
        QApplication::processEvents();
        dialog->curve()->relayout();
        const std::vector<EQPointView*> handles = dialog->curve()->pointViews();
        if (!handles.empty()) {
            const QByteArray start = group->toBytes();
            eqtest::dragHandle(handles[0], Qt::LeftButton, {QPointF(20, -20), QPointF(40, -60)});
            out->moved = group->toBytes() != start;
            if (dialog->revertAction()->isEnabled())
                dialog->revertAction()->trigger();
            out->undone = group->toBytes() == start;
        }
        dialog->close();
    });
    edit->click();
    QCOMPARE(answer.answered(), 1);
    out->after = group->toBytes();
    const auto key = qMakePair(quint32(controller()->modes(5)[1]->id()), 0x2003u);
    QTRY_VERIFY(controller()->pendingCommands().empty());
    QTRY_VERIFY(rig.device().channelState(5).values.value(key) == out->after);
    out->onDevice = rig.device().channelState(5).values.value(key);
    out->sent = rig.device().payloads();
}

// What one run of the configuration case left behind.
struct ConfigOutcome
{
    bool filledBeforePick = false;
    int panels = 0;
    QString drcTypeShown;
    bool bypassShown = false;
    QString ratioShown;
    ImageMap toolImages;
    ImageMap deviceImages;
    Saved saved;
};

constexpr int kConfig = 5;
const QVector<quint16> kMixGroups = {0x2002, 0x2101, 0x2102, 0x2201, 0x2202, 0x2205, 0x2207};

// The configuration work type with a second mode "MIX" of an EQ curve, both DRC forms,
// the gain-side modules and the voice changer: values set before its page exists, the
// page picked, a value typed in it, then export, resend and autosave.
void runConfig(bool fillAtOnce, ConfigOutcome* out)
{
    Rig rig(QStringLiteral("eq"), kConfig);
    QVERIFY(rig.startDevice());
    rig.device().editState([](devsim::DeviceState& s) {
        devsim::ChannelState& eq = s.channel(kConfig);
        eq.eqGroups = {{0x2001, 10}, {0x2002, 6}};
        eq.modes[1].name = "MIX";
        eq.modes[1].groupIds = kMixGroups;
    });
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    QVERIFY(view);
    QCOMPARE(view->pageCount(), 2);
    if (fillAtOnce)
        QVERIFY(view->page(1));
    out->filledBeforePick = view->pageHasPanels(1);

    ModeContext* mix = controller()->modes(kConfig)[1].get();
    ValueGroup* drc = mix->registry()->findGroup(0x2102);
    ValueGroup* voice = mix->registry()->findGroup(0x2207);
    ValueGroup* bass = mix->registry()->findGroup(0x2201);
    QVERIFY(drc && voice && bass);
    auto* drcType = dynamic_cast<IntValue*>(drc->findValue(1));
    auto* bypass = dynamic_cast<IntValue*>(voice->values().front());
    QVERIFY(drcType && bypass);
    drcType->setValue(3); // compressor
    bypass->setValue(1);

    QVERIFY(pickMode(view, 1));
    QVERIFY(view->pageHasPanels(1));
    QWidget* page = view->madePage(1);
    QVERIFY(page);
    out->panels = panelCount(page);
    auto* typeView = dynamic_cast<ComboBoxView*>(drcType->view());
    QVERIFY(typeView && page->isAncestorOf(typeView->comboBox()));
    out->drcTypeShown = typeView->comboBox()->currentText();
    auto* bypassView = dynamic_cast<CheckBoxValueView*>(bypass->view());
    QVERIFY(bypassView && page->isAncestorOf(bypassView->checkBox()));
    out->bypassShown = bypassView->checkBox()->isChecked();
    auto* ratio = dynamic_cast<IntValue*>(bass->values()[1]);
    auto* ratioView = ratio ? qobject_cast<IntValueView*>(ratio->view()) : nullptr;
    QVERIFY(ratioView && page->isAncestorOf(ratioView->spinBox()));
    ratioView->spinBox()->setValue(77);
    QCOMPARE(ratio->value(), 77);
    out->ratioShown = ratioView->spinBox()->text();

    // Every write arrived: what the device holds of the mode is what the tool shows.
    auto deviceHoldsTheTools = [&] {
        out->toolImages = toolImages(kConfig);
        for (quint16 id : kMixGroups) {
            const auto key = qMakePair(quint32(mix->id()), quint32(id));
            out->deviceImages[key] = rig.device().channelState(kConfig).values.value(key);
            if (out->deviceImages[key] != out->toolImages.value(key))
                return false;
        }
        return controller()->pendingCommands().empty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(deviceHoldsTheTools(), 10000);

    exportResendAutosave(rig, view, &out->saved);
}

// The modules of the EQ channel (virtual bass, gain, noise gate, frequency shift,
// howling suppression, voice changer) in the EQ work type's second mode.
const QVector<quint16> kModules{0x2003, 0x2201, 0x2202, 0x2203, 0x2204, 0x2205, 0x2206, 0x2207};

QByteArray words(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values) {
        for (int i = 0; i < 4; ++i)
            out.append(char((quint32(v) >> (8 * i)) & 0xFF));
    }
    return out;
}

// The voice changer's image: bypass, the open tab, then ten configurations.
QByteArray voiceChanger(int tab, int secondShift)
{
    QByteArray out = words({0, tab});
    for (int k = 0; k < 10; ++k)
        out += words({2, k == 1 ? secondShift : 56, 90});
    return out;
}

ValueGroup* groupOf(int mode, int groupId)
{
    const auto& modes = controller()->modes(kConfig);
    return mode < int(modes.size()) ? modes[size_t(mode)]->registry()->findGroup(groupId) : nullptr;
}

struct ModulesOutcome
{
    bool filledBeforePick = false;
    int panels = 0;
    int tabShown = -1;
    QString shiftShown;
    ImageMap toolImages;
    QByteArray deviceNoiseGate;
    QByteArray deviceVoiceChanger;
    QByteArray toolVoiceChanger;
    Saved saved;
};

// A voice changer image taken before the page exists, the mode picked, another tab
// opened and the noise gate's attack typed, then export, resend and autosave.
void runModules(bool fillAtOnce, ModulesOutcome* out)
{
    Rig rig(QStringLiteral("eq"), kConfig);
    rig.device().editState([](devsim::DeviceState& st) { st.channel(kConfig).modes[1].groupIds = kModules; });
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    QVERIFY(view);
    QCOMPARE(view->pageCount(), 2);
    if (fillAtOnce)
        QVERIFY(view->page(1));
    out->filledBeforePick = view->pageHasPanels(1);

    ValueGroup* voice = groupOf(1, 0x2207);
    QVERIFY(voice);
    QVERIFY(voice->fromBytes(voiceChanger(6, 77)));
    QVERIFY(pickMode(view, 1));
    QWidget* page = view->madePage(1);
    QVERIFY(page);
    out->panels = panelCount(page);

    auto* tabs = page->findChild<QTabWidget*>();
    QVERIFY(tabs);
    out->tabShown = tabs->currentIndex();
    // Configuration 2's shift is on a tab not opened yet.
    auto* lazy = qobject_cast<LazyTabWidget*>(tabs);
    QVERIFY(lazy && lazy->ensurePage(1));
    QCOMPARE(tabs->currentIndex(), out->tabShown);
    auto* shift = qobject_cast<IntValueView*>(voice->values()[5]->view());
    QVERIFY(shift && page->isAncestorOf(shift->spinBox()));
    out->shiftShown = shift->spinBox()->text();
    tabs->setCurrentIndex(3);

    ValueGroup* gate = groupOf(1, 0x2204);
    QVERIFY(gate);
    auto* attack = qobject_cast<IntValueView*>(gate->values()[1]->view());
    QVERIFY(attack && page->isAncestorOf(attack->spinBox()));
    attack->spinBox()->setValue(420);
    const quint32 modeId = quint32(controller()->modes(kConfig)[1]->id());
    const auto gateKey = qMakePair(modeId, 0x2204u);
    const auto voiceKey = qMakePair(modeId, 0x2207u);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(kConfig).values.value(gateKey) == gate->toBytes(), 10000);
    QTRY_VERIFY(controller()->pendingCommands().empty());
    out->deviceNoiseGate = rig.device().channelState(kConfig).values.value(gateKey);
    out->deviceVoiceChanger = rig.device().channelState(kConfig).values.value(voiceKey);
    out->toolImages = toolImages(kConfig);
    out->toolVoiceChanger = voice->toBytes();
    exportResendAutosave(rig, view, &out->saved);
}

// The late run's export, autosave and resend are the early run's.
void compareSaved(const Saved& late, const Saved& early)
{
    QCOMPARE(late.exported, early.exported);
    QCOMPARE(late.autosave, early.autosave);
    QCOMPARE(late.resent, early.resent);
}

// Runs a case once with its pages filled at once and once with them filled when shown;
// false when either run failed.
template <typename Outcome>
bool runEarlyAndLate(void (*run)(bool, Outcome*), Outcome* early, Outcome* late)
{
    run(true, early);
    if (QTest::currentTestFailed())
        return false;
    run(false, late);
    return !QTest::currentTestFailed();
}

} // namespace

class TstWindowLatePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        controller()->setCurrentChannel(6);
    }

    void lateFilledPageSeesSendsAndSavesAsAnEarlyOne();
    void undoOnALateFilledPageRestoresAndSends();
    void lateConfigurationPageSeesSendsAndSavesAsAnEarlyOne();
    void eqModeWithoutChartsSavesAndResendsAsOneWithThem();
    void lateFilledModulesMatchEarlyOnes();
};

void TstWindowLatePages::lateFilledPageSeesSendsAndSavesAsAnEarlyOne()
{
    EffectsOutcome early;
    EffectsOutcome late;
    if (!runEarlyAndLate(runEffects, &early, &late))
        return;

    QVERIFY(early.filledBeforePick);
    QVERIFY(!late.filledBeforePick); // the page waited for its mode
    QCOMPARE(late.panels, 2);
    QCOMPARE(late.panels, early.panels);
    QCOMPARE(late.dryShown, QStringLiteral("123"));
    QCOMPARE(late.pitchShown, QStringLiteral("150")); // set before the page existed
    QCOMPARE(late.pitchShown, early.pitchShown);
    QCOMPARE(late.toolImages, early.toolImages);
    QCOMPARE(late.deviceMovie, early.deviceMovie);
    compareSaved(late.saved, early.saved);
}

void TstWindowLatePages::undoOnALateFilledPageRestoresAndSends()
{
    UndoOutcome early;
    UndoOutcome late;
    if (!runEarlyAndLate(runUndo, &early, &late))
        return;

    QVERIFY(early.filledBeforePick);
    QVERIFY(!late.filledBeforePick);
    QCOMPARE(late.panels, early.panels);
    QVERIFY(late.moved);
    QVERIFY(late.undone);
    QCOMPARE(late.after, late.before);
    QCOMPARE(late.onDevice, late.after);
    QVERIFY(!late.sent.isEmpty()); // the drag and its undo went to the device
    QCOMPARE(late.sent, early.sent);
}

void TstWindowLatePages::lateConfigurationPageSeesSendsAndSavesAsAnEarlyOne()
{
    ConfigOutcome early;
    ConfigOutcome late;
    if (!runEarlyAndLate(runConfig, &early, &late))
        return;

    QVERIFY(early.filledBeforePick);
    QVERIFY(!late.filledBeforePick);
    QCOMPARE(late.panels, early.panels);
    QCOMPARE(late.drcTypeShown, QStringLiteral("Compressor")); // set before the page existed
    QVERIFY(late.bypassShown);
    QCOMPARE(late.ratioShown, QStringLiteral("77"));
    QCOMPARE(late.drcTypeShown, early.drcTypeShown);
    QCOMPARE(late.toolImages, early.toolImages);
    QCOMPARE(late.deviceImages, early.deviceImages);
    compareSaved(late.saved, early.saved);
}

void TstWindowLatePages::eqModeWithoutChartsSavesAndResendsAsOneWithThem()
{
    EqOutcome early;
    EqOutcome late;
    if (!runEarlyAndLate(runEq, &early, &late))
        return;

    QVERIFY(early.chartsBefore);
    QVERIFY(!late.chartsBefore);
    QVERIFY(!late.chartsAfter); // a page shown makes no chart; the editor does
    QCOMPARE(late.toolImages, early.toolImages);
    QCOMPARE(late.deviceCallEq, early.deviceCallEq);
    // The device holds the edit: total gain -2.25 and point 1 at 1234 Hz.
    QCOMPARE(late.deviceCallEq.left(4), QByteArray::fromHex("000010c0"));
    QCOMPARE(late.deviceCallEq.mid(12 + 16, 8), QByteArray::fromHex("01000200d2040000"));
    compareSaved(late.saved, early.saved);
}

void TstWindowLatePages::lateFilledModulesMatchEarlyOnes()
{
    ModulesOutcome early;
    ModulesOutcome late;
    if (!runEarlyAndLate(runModules, &early, &late))
        return;

    QVERIFY(early.filledBeforePick);
    QVERIFY(!late.filledBeforePick); // the page waited for its mode
    QCOMPARE(late.panels, 8);
    QCOMPARE(late.panels, early.panels);
    QCOMPARE(late.tabShown, 6); // taken before the page existed
    QCOMPARE(late.tabShown, early.tabShown);
    QCOMPARE(late.shiftShown, QStringLiteral("77"));
    QCOMPARE(late.shiftShown, early.shiftShown);
    QCOMPARE(late.toolImages, early.toolImages);
    // The tab opened on the page is in the image, and it alone sent nothing.
    QCOMPARE(late.toolVoiceChanger, voiceChanger(3, 77));
    QCOMPARE(late.deviceVoiceChanger, voiceChanger(6, 77));
    QCOMPARE(late.deviceNoiseGate.mid(4, 4), words({420}));
    QCOMPARE(late.deviceNoiseGate, early.deviceNoiseGate);
    QCOMPARE(late.deviceVoiceChanger, early.deviceVoiceChanger);
    compareSaved(late.saved, early.saved);
}

QTEST_MAIN(TstWindowLatePages)
#include "tst_window_late_pages.moc"
