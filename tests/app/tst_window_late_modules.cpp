// The modules of the EQ channel (virtual bass, gain, noise gate, frequency shift, howling
// suppression, voice changer) in the EQ work type's second mode: the same run with the
// mode's page filled right after the connection and with the page filled when the mode
// is picked must leave the same values, panels, device, export, resend and autosave.
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"
#include "devsim/DeviceState.h"
#include "values/IntValueView.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace windowrig;

namespace {

const QVector<quint16> kModules{0x2003, 0x2201, 0x2202, 0x2203, 0x2204, 0x2205, 0x2206, 0x2207};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    const auto& modes = controller()->modes(5);
    return mode < int(modes.size()) ? modes[size_t(mode)]->registry()->findGroup(groupId) : nullptr;
}

struct Outcome
{
    bool filledBeforePick = false;
    int panels = 0;
    int tabShown = -1;
    QString shiftShown;
    ImageMap toolImages;
    QByteArray deviceNoiseGate;
    QByteArray deviceVoiceChanger;
    QByteArray toolVoiceChanger;
    QByteArray exported;
    QByteArray autosave;
    QVector<QByteArray> resent;
};

// A voice changer image taken before the page exists, the mode picked, another tab
// opened and the noise gate's attack typed, then export, resend and autosave.
void run(bool fillAtOnce, Outcome* out)
{
    Rig rig(QStringLiteral("eq"), 5);
    rig.device().editState([](devsim::DeviceState& st) { st.channel(5).modes[1].groupIds = kModules; });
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
    view->modeBox()->setCurrentIndex(1);
    QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), 1, 10000);
    QWidget* page = view->madePage(1);
    QVERIFY(page);
    out->panels = page->findChildren<Spoiler*>().size();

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
    const quint32 modeId = quint32(controller()->modes(5)[1]->id());
    const auto gateKey = qMakePair(modeId, 0x2204u);
    const auto voiceKey = qMakePair(modeId, 0x2207u);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(5).values.value(gateKey) == gate->toBytes(), 10000);
    QTRY_VERIFY(controller()->pendingCommands().empty());
    out->deviceNoiseGate = rig.device().channelState(5).values.value(gateKey);
    out->deviceVoiceChanger = rig.device().channelState(5).values.value(voiceKey);
    out->toolImages = toolImages(5);
    out->toolVoiceChanger = voice->toBytes();

    const QString exportPath = rig.dirPath(QStringLiteral("export.bin"));
    rig.prompt().answerPath(exportPath);
    rig.window()->on_actionSave_Effect_File_triggered();
    out->exported = readFile(exportPath);
    QVERIFY(!out->exported.isEmpty());

    rig.device().clearRequests();
    view->resyncButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(view->isEnabled(), 10000);
    QTRY_VERIFY(controller()->pendingCommands().empty());
    out->resent = rig.device().payloads();
    QVERIFY(!out->resent.isEmpty());

    QVERIFY(rig.window()->writeAutosave());
    out->autosave = readFile(Autosave::fileName());
    QVERIFY(!out->autosave.isEmpty());
}

} // namespace

class TstWindowLateModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        controller()->setCurrentChannel(5);
    }

    void lateFilledModulesMatchEarlyOnes();
};

void TstWindowLateModules::lateFilledModulesMatchEarlyOnes()
{
    Outcome early;
    run(true, &early);
    if (QTest::currentTestFailed())
        return;
    Outcome late;
    run(false, &late);
    if (QTest::currentTestFailed())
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
    QCOMPARE(late.exported, early.exported);
    QCOMPARE(late.autosave, early.autosave);
    QCOMPARE(late.resent, early.resent);
}

QTEST_MAIN(TstWindowLateModules)
#include "tst_window_late_modules.moc"
