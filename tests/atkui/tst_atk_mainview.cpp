/*
 * Drives AudioToolkitMainView as a user would, through its tool bar, check boxes and tabs, and
 * checks the resulting modes, prompts and queued commands. Each test builds its own CtrlTestModel
 * and then the view on top of it, so the view is destroyed before the controller it points to.
 * Dialog answers are queued in a ScriptedPrompt before the action that opens the dialog is
 * triggered, because the action runs to its end inside trigger(). The helpers find widgets by
 * their visible text, so a changed label breaks the lookup.
 */
#include "atkui/AudioToolkitMainView.h"
#include "atkui/AudioToolkitNodeTreeWidget.h"
#include "atkui/CheckableTabWidget.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "comm/CommCmd.h"
#include "platform/ScriptedPrompt.h"
#include "support/CtrlTestModel.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

#include <map>

namespace {

// Matches visibility as well as text, so a hidden action such as "Run" is found only with visible
// = false. The first match in tool bar order wins, which matters for the two hidden "Load"
// actions. Callers use the result unchecked, and a wrong visibility argument therefore crashes
// instead of failing a check.
QAction* action(AudioToolkitMainView& v, const QString& text, bool visible = true)
{
    for (QAction* a : v.findChild<QToolBar*>()->actions()) {
        if (a->text() == text && a->isVisible() == visible)
            return a;
    }
    return nullptr;
}

// A hidden action reports itself disabled; what it was set to shows once it is shown.
bool enabledWhenShown(QAction* a)
{
    // The old visibility is put back after the reading, since action() looks entries up by it and
    // a later lookup would otherwise miss.
    const bool visible = a->isVisible();
    a->setVisible(true);
    const bool enabled = a->isEnabled();
    a->setVisible(visible);
    return enabled;
}

// Searches all descendants of the view, not just direct children, and gives null when no box has
// the text.
QCheckBox* box(AudioToolkitMainView& v, const QString& text)
{
    for (QCheckBox* b : v.findChildren<QCheckBox*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Kind names of the commands waiting on the controller, first to go first.
QStringList pendingKinds(CtrlTestModel& model)
{
    // Reading the queue takes nothing out of it, so a test can compare its size before and after a
    // step.
    QStringList kinds;
    for (const CommandQueueEntry& e : model.pendingCommands())
        kinds << QString::fromLatin1(e.cmd->descriptor().name);
    return kinds;
}

// Adds a reverb node (one parameter group) to the mode at index.
void addReverb(AudioToolkitMainView& v, size_t index)
{
    AudioToolkitGraphViewContext* context = v.graphContexts().at(index).get();
    AtkNodeItem* item = context->createNodeItem(12, 0, nullptr, nullptr);
    // A failed QVERIFY leaves only this helper, not the calling test. The caller checks the
    // registry's group count afterwards to be sure the node really arrived.
    QVERIFY(item);
    context->scene()->addItem(item);
}

// Fills the mode dialog as the user would and accepts it.
std::function<int(QDialog*)> enterMode(const QString& name, int seq)
{
    // Name and number are captured by value because the function runs later, when the dialog
    // opens. The fields are found by object name and used without a null check, so those names
    // must match the dialog's.
    return [name, seq](QDialog* d) {
        d->findChild<QLineEdit*>("editModeName")->setText(name);
        d->findChild<QSpinBox*>("boxModeSeq")->setValue(seq);
        return int(QDialog::Accepted);
    };
}

// Pixels of image that differ clearly from its most common colour (the background).
int drawnPixels(const QImage& image)
{
    // First pass: a histogram of exact colours, alpha included.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb background = 0;
    int most = -1;
    // With a tie the lower QRgb value wins, since the map is ordered and only a strictly larger
    // count replaces the leader. An image without pixels ends with a result of 0.
    for (const auto& [rgb, n] : counts) {
        if (n > most) {
            most = n;
            background = rgb;
        }
    }
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The distance is the sum over four channels. A grey shift of 20 in red, green and
            // blue gives 60 and does not count; a shift of 21 gives 63 and does. Faint shading is
            // thus left out.
            const int d = qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) +
                          qAbs(qBlue(p) - qBlue(background)) + qAbs(qAlpha(p) - qAlpha(background));
            if (d > 60)
                ++drawn;
        }
    }
    return drawn;
}

} // namespace

// QtTest runs the private slots one after another; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestAtkMainView : public QObject
{
    Q_OBJECT
private slots:
    void construction()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        QCOMPARE(v.modes().size(), size_t(1));
        QCOMPARE(v.graphContexts().size(), size_t(1));
        QCOMPARE(v.modes()[0]->seq(), 0);
        QCOMPARE(v.modes()[0]->name(), QString("Test"));
        QCOMPARE(v.tabWidget()->count(), 1);
        QCOMPARE(v.tabWidget()->tabText(0), QString("Test"));
        QVERIFY(v.tabWidget()->isTabChecked(0));
        QCOMPARE(v.currentGraphView(), v.graphContexts()[0]->view());

        // Both lists keep tool bar order, so the comparisons below pin the order of the actions as
        // well as their visibility. Separators and entries without text are left out.
        QStringList hidden, shown;
        for (QAction* a : v.findChild<QToolBar*>()->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            (a->isVisible() ? shown : hidden) << a->text();
        }
        QCOMPARE(hidden, (QStringList{"Run", "Stop", "Dump", "Load", "Load", "Add Mode", "Remove Mode", "Edit Mode"}));
        QCOMPARE(shown, (QStringList{"Load Bin", "Save Config", "Read Params Only from File", "Write to Device",
                                     "Read from Device", "zoom in", "zoom out", "reset size", "fit in view",
                                     "copy params"}));
        // Nothing runs yet: Run can be used and Stop cannot. Both are hidden, hence the detour
        // through enabledWhenShown().
        QVERIFY(!enabledWhenShown(action(v, "Stop", false)));
        QVERIFY(enabledWhenShown(action(v, "Run", false)));
        QVERIFY(v.findChild<AudioToolkitNodeTreeWidget*>()->isHidden());
        QVERIFY(!box(v, "snap name")->isChecked());
        QVERIFY(!box(v, "A/B Switch All Mode")->isChecked());
        // A star marks the checked slot, so one comparison covers the order, the labels and which
        // button is on.
        QStringList slotTexts;
        for (QRadioButton* r : v.findChildren<QRadioButton*>())
            slotTexts << r->text() + (r->isChecked() ? "*" : "");
        QCOMPARE(slotTexts, (QStringList{"A*", "B", "C", "D", "E", "F"}));
    }

    // A screenshot of the tool bar as shown: every action button carries a picture
    // (no blank square whose meaning only the tool tip tells), also the hidden ones.
    void toolBarButtonsAreDrawn()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        // Wide enough for the buttons to fit in one row; one pushed into the tool bar's extension
        // menu would fail the visibility check below.
        v.resize(1600, 600);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* bar = v.findChild<QToolBar*>();
        QVERIFY(bar->toolButtonStyle() == Qt::ToolButtonIconOnly);
        const QPixmap shot = bar->grab();
        QVERIFY(!shot.isNull());
        int shown = 0;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            const QPixmap picture = a->icon().pixmap(bar->iconSize());
            // More than a tenth of the picture must stand out from its background. At 24 by 24
            // that is 576 / 10 = 57 in whole numbers, so at least 58 pixels. This also covers
            // hidden actions, which have no button in the screenshot.
            QVERIFY2(drawnPixels(picture.toImage()) > picture.width() * picture.height() / 10, qPrintable(a->text()));
            if (!a->isVisible())
                continue;
            ++shown;
            QWidget* button = bar->widgetForAction(a);
            QVERIFY2(button && button->isVisible(), qPrintable(a->text()));
            // The button's geometry is relative to the tool bar, and the screenshot starts at the
            // tool bar's own corner, so the rectangle can be used for the cut as it is.
            const QImage part = shot.copy(button->geometry()).toImage();
            const int drawn = drawnPixels(part);
            QVERIFY2(drawn > part.width() * part.height() / 10,
                     qPrintable(QString("%1: %2 of %3 pixels drawn").arg(a->text()).arg(drawn).arg(part.width() * part.height())));
        }
        // The same ten actions that construction() lists as shown; it guards against the loop
        // passing because it skipped entries.
        QCOMPARE(shown, 10);
    }

    // Normally the new mode's values go out first, framed by a resync start and finish, and the
    // mode change follows. With "A/B Switch All Mode" on, the mode change goes out alone.
    void tabChangeSends_data()
    {
        QTest::addColumn<bool>("abSwitchAll");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("values, then the mode")
            << false
            << QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd", "InfoResyncFinishedCommCmd",
                           "OnlineChangeModeCommCmd"};
        QTest::newRow("A/B all: the mode only") << true << QStringList{"OnlineChangeModeCommCmd"};
    }
    void tabChangeSends()
    {
        QFETCH(bool, abSwitchAll);
        QFETCH(QStringList, kinds);
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        v.addMode(5);
        QCOMPARE(v.tabWidget()->tabText(1), QString("Mode 5"));
        // The added mode needs at least one parameter group, or there would be no values for the
        // first row to send.
        addReverb(v, 1);
        QCOMPARE(v.modes()[1]->registry()->groups().size(), size_t(1));
        box(v, "A/B Switch All Mode")->setChecked(abSwitchAll);
        // The channel is opened before the tab changes; its number, 17, must turn up on the last
        // queued command.
        model.openAndHold(17);
        // Commands queued up to here are cut off with mid(), so only those caused by the tab
        // change are compared.
        const int before = int(model.pendingCommands().size());
        v.tabWidget()->setCurrentIndex(1);
        QStringList sent = pendingKinds(model).mid(before);
        QCOMPARE(sent, kinds);
        const auto pending = model.pendingCommands();
        QCOMPARE(pending.back().cmd->channel(), 17);
        // A removal alone sends nothing.
        const int now = int(pending.size());
        // Acts on the current tab, which is the added mode, so the original one stays.
        action(v, "Remove Mode", false)->trigger();
        QCOMPARE(int(model.pendingCommands().size()), now);
        QCOMPARE(v.tabWidget()->count(), 1);
    }

    void duplicateSequenceNumbersAreRefused()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        ScriptedPrompt prompt;
        // Number 0 belongs to the mode the view starts with, so the entry is refused with a
        // warning and no mode is added.
        prompt.answerDialog(enterMode("Other", 0));
        action(v, "Add Mode", false)->trigger();
        QCOMPARE(v.modes().size(), size_t(1));
        QCOMPARE(prompt.asks().last().kind, Prompt::Kind::Warning);

        prompt.answerDialog(enterMode("Other", 7));
        action(v, "Add Mode", false)->trigger();
        QCOMPARE(v.modes().size(), size_t(2));
        QCOMPARE(v.modes()[1]->seq(), 7);
        QCOMPARE(v.tabWidget()->tabText(1), QString("Other"));

        // Editing the current mode to the other's number is refused; to a free one taken.
        v.tabWidget()->setCurrentIndex(0);
        prompt.answerDialog(enterMode("Renamed", 7));
        action(v, "Edit Mode", false)->trigger();
        // The refusal covers the whole entry: the name stays as it was too, although only the
        // number clashed.
        QCOMPARE(v.modes()[0]->seq(), 0);
        QCOMPARE(v.modes()[0]->name(), QString("Test"));
        // A mode's own number does not count as taken, so it can be renamed without changing its
        // number.
        prompt.answerDialog(enterMode("Renamed", 0));
        action(v, "Edit Mode", false)->trigger();
        QCOMPARE(v.modes()[0]->name(), QString("Renamed"));
        QCOMPARE(v.tabWidget()->tabText(0), QString("Renamed"));
        // findMode() goes by sequence number, not by index: 7 finds the mode at index 1, and the
        // unused 3 gives null.
        QCOMPARE(v.findMode(7), v.modes()[1]);
        QVERIFY(!v.findMode(3));
    }

    void passwordIsAskedUntilItMatches()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        ScriptedPrompt prompt;
        auto type = [](const QString& text) {
            return [text](QDialog* d) {
                d->findChild<QLineEdit*>()->setText(text);
                return int(QDialog::Accepted);
            };
        };
        // Answers are used in order: wrong password, OK on the warning, right password. That makes
        // three asks, with the warning in the middle.
        prompt.answerDialog(type("wrong"));
        prompt.answerButton(QMessageBox::Ok);
        prompt.answerDialog(type("secret"));
        QVERIFY(v.checkPassword("secret"));
        QCOMPARE(prompt.pendingAnswers(), 0);
        QCOMPARE(prompt.asks().size(), 3);
        QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks()[1].title, QString("password mismatch"));
        QCOMPARE(prompt.asks()[1].text, QString("password mismatch"));
        // The second round ends by cancelling the dialog, the way out of the loop without the
        // right password; the result is then false.
        prompt.answerDialog(type("wrong"));
        prompt.answerButton(QMessageBox::Ok);
        prompt.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(!v.checkPassword("secret"));
        QCOMPARE(prompt.pendingAnswers(), 0);
        // No prompt text of either round may repeat the expected password or what was typed.
        for (const ScriptedPrompt::Ask& a : prompt.asks())
            QVERIFY(!a.text.contains("secret") && !a.text.contains("wrong"));
    }

    void withoutTabsActionsDoNothing()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        ScriptedPrompt prompt;
        // With a single mode there is no target to copy to, so the action only tells the user.
        action(v, "copy params")->trigger();
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, QString("nothing to copy"));
        QCOMPARE(prompt.asks()[0].text, QString("no other modes to copy"));

        // Removes the last mode. The view stays in use with no tab and a null current graph view,
        // which the actions below must cope with.
        action(v, "Remove Mode", false)->trigger();
        QCOMPARE(v.tabWidget()->count(), 0);
        QVERIFY(v.modes().empty());
        QVERIFY(!v.currentGraphView());
        for (const char* text : {"zoom in", "zoom out", "reset size", "fit in view"})
            action(v, text)->trigger();
        action(v, "Run", false)->trigger();
        QVERIFY(enabledWhenShown(action(v, "Run", false)));
        // Still the one ask from "copy params": neither the removal, the zoom actions nor Run
        // opened a prompt.
        QCOMPARE(prompt.asks().size(), 1);
        QVERIFY(!v.setModeName(0, "x"));
    }

    void stopWithoutRunTogglesActions()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        QAction* run = action(v, "Run", false);
        QAction* stop = action(v, "Stop", false);
        // The running state is set by hand, without a graph being started. Stop has to be enabled
        // first because trigger() does nothing on an action set to disabled.
        stop->setEnabled(true);
        run->setEnabled(false);
        stop->trigger();
        QVERIFY(enabledWhenShown(run));
        QVERIFY(!enabledWhenShown(stop));
    }

    void runFailureWarns()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        ScriptedPrompt prompt;
        action(v, "Run", false)->trigger(); // an empty graph has no source and sink
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, QString("Failed to run"));
        QVERIFY(prompt.asks()[0].text.startsWith("Failed to run: "));
        // A failed start leaves the actions as they were before it, so the user can try again.
        QVERIFY(enabledWhenShown(action(v, "Run", false)));
        QVERIFY(!enabledWhenShown(action(v, "Stop", false)));
    }

    void zoomActsOnTheCurrentView()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        // One step in gives 256 and two steps out give 244, which lies below the 250 that reset
        // restores. Reset is thus seen to move the level, not just to leave it.
        action(v, "zoom in")->trigger();
        QCOMPARE(v.currentGraphView()->zoomLevel(), 256);
        action(v, "zoom out")->trigger();
        action(v, "zoom out")->trigger();
        QCOMPARE(v.currentGraphView()->zoomLevel(), 244);
        action(v, "reset size")->trigger();
        QCOMPARE(v.currentGraphView()->zoomLevel(), 250);
    }
};

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAtkMainView)
#include "tst_atk_mainview.moc"
