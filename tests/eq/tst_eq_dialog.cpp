/*
 * Drives the EQ edit dialog the way a user would and checks what it leaves in the curve, the strip
 * of columns, the undo history, the group's bytes and the pending messages. Each test builds its
 * own DialogRig, in which the editor owns the widgets and values and the dialog only borrows them.
 * Tests that depend on layout, focus or drawn labels call open() first; the others work on a
 * dialog that was never shown. File and message prompts are answered by a ScriptedPrompt, whose
 * answers have to be queued before the action that asks is triggered.
 */
#include "eq/EQEditDialog.h"
#include "eq/EQPointInfoView.h"
#include "eq/ShowPointView.h"
#include "platform/ScriptedPrompt.h"
#include "support/EQEditorFixture.h"
#include "support/EffectPanelFixture.h"
#include "values/ValueGroupSnapshot.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <algorithm>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by name, hence the C linkage. A leak is dropped when its
    // allocation stack matches the pattern after "leak:", so leaks from other modules are still
    // reported.
    return "leak:libqoffscreen\n";
}

using effecttest::hex;
using eqtest::EQEditor;
using eqtest::point;

namespace {

// An editor, its dialog on channel 5, and the controller the dialog sends through.
struct DialogRig
{
    // The dialog receives raw pointers to the curve and the strip, so the editor must be complete
    // before the dialog is made.
    explicit DialogRig(const std::vector<EQPointParams>& list) : editor(list)
    {
        dialog = std::make_unique<EQEditDialog>(5, editor.curve.get(), editor.strip.get(), editor.totalGainView,
                                                nullptr, editor.group, QStringLiteral("EQ 0x2001"));
    }
    // Destroys the dialog while the editor's widgets still exist. A test may have reset the
    // pointer already; a second reset does nothing.
    ~DialogRig() { dialog.reset(); }
    // Processing events between the two steps delivers the pending show and resize events, so that
    // relayout() works with the final size. Handle positions and label rectangles read earlier
    // could be stale.
    void open()
    {
        dialog->showDialog();
        QApplication::processEvents();
        editor.curve->relayout();
    }
    QStringList pending() const { return fixture.pending(); }

    // Declared first, so it is built before the editor and the dialog and outlives both.
    effecttest::PanelFixture fixture;
    EQEditor editor;
    std::unique_ptr<EQEditDialog> dialog;
};

// The gain axis's labels as drawn (top to bottom), each with its place in the scene.
QList<QPair<QString, QRectF>> gainLabels(CurveView* curve)
{
    // The plot area is in the chart's own coordinates; it is mapped to the scene to be comparable
    // with sceneBoundingRect() below.
    const QRectF plot = curve->chartItem()->mapRectToScene(curve->chartItem()->plotArea());
    QList<QPair<QString, QRectF>> labels;
    for (QGraphicsItem* item : curve->scene()->items()) {
        // The cast yields null for items that are not text. Of the text items, those reaching past
        // the plot's left edge are skipped too, which leaves the column of gain labels.
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()
            || text->sceneBoundingRect().right() > plot.left())
            continue;
        labels.append({text->toPlainText(), text->sceneBoundingRect()});
    }
    // The scene returns items in stacking order, not by place. Scene y grows downwards, so sorting
    // by ascending top puts the highest gain first.
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.second.top() < b.second.top(); });
    return labels;
}

// What the view shows of its scene.
QRectF shownRect(CurveView* curve)
{
    return curve->mapToScene(curve->viewport()->rect()).boundingRect();
}

// Returns an empty string if the file cannot be opened or written in full. On success the QFile is
// flushed and closed as it goes out of scope, so the caller can read the whole file back.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Three peaking points, then a high pass and a low pass: 12 + 5 * 16 = 92 bytes.
std::vector<EQPointParams> withPasses()
{
    return {point(EQPeaking, 100, 1, 1), point(EQPeaking, 1000, 2, 1), point(EQPeaking, 5000, 3, 1),
            point(EQHighPassAdvance, 40, 0, 0.7f, true, 1), point(EQLowPassAdvance, 18000, 0, 0.7f, true, 0)};
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills a table
// first, and the slot of the same name without the suffix then runs once per row.
class TestEqDialog : public QObject
{
    Q_OBJECT
private slots:
    void formAndToolBar();
    void gainLabelsShowTheirNumbers_data();
    void gainLabelsShowTheirNumbers();
    void maxGainLabel_data();
    void maxGainLabel();
    void gainRangeCombo();
    void undoAndRedoAfterDrag();
    void undoOfShelfSwitchRestoresQ12();
    void snapExportWritesTheImage();
    void snapImportAllowance_data();
    void snapImportAllowance();
    void snapExportFailureIsReported();
    void enterDoesNotClose();
    void snapshotAndResetSendOnDialogChannel();
    void helpSaysUnderDevelopment();
    void borrowedWidgetsAreGivenBack();
    void ownerDeletingCurveFirstIsSafe();
};

// The dialog is not opened here, so size, actions and parentage are those the constructor leaves.
void TestEqDialog::formAndToolBar()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    EQEditDialog& d = *rig.dialog;
    QCOMPARE(d.objectName(), QStringLiteral("EQEditDialog"));
    QCOMPARE(d.windowTitle(), QStringLiteral("EQ 0x2001"));
    QCOMPARE(d.size(), QSize(839, 518));
    QStringList items;
    // Flattens the tool bar into one list so that a single comparison covers order and grouping.
    // Separators are tested first because their text is empty too; any other action without text
    // becomes "[box]".
    for (QAction* a : d.toolBar()->actions())
        items << (a->isSeparator() ? QStringLiteral("|") : a->text().isEmpty() ? QStringLiteral("[box]") : a->text());
    QCOMPARE(items, (QStringList{"Revert", "Redo", "|", "Add Snapshot", "[box]", "|", "Export Snap", "Import Snap",
                                 "Save To Case", "Show All Case (0)", "|", "|", "Help", "|"}));
    QVERIFY(!d.revertAction()->isEnabled());
    QVERIFY(!d.redoAction()->isEnabled());
    QCOMPARE(d.gainRangeBox()->count(), 3);
    QCOMPARE(d.gainRangeBox()->currentText(), QStringLiteral("20"));
    QVERIFY(d.isAncestorOf(rig.editor.curve.get()));
    QVERIFY(d.isAncestorOf(rig.editor.strip.get()));
    QVERIFY(d.isAncestorOf(rig.editor.totalGainView->widget()));
}

// A lone peaking point reaches its own gain at its centre frequency, so the peak column is also
// the curve's maximum. The -3 in the texts is the total gain set by the test.
void TestEqDialog::maxGainLabel_data()
{
    QTest::addColumn<float>("peak");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::newRow("-3 + 4.5 = 1.50: over") << 4.5f << "max gain: -3.00 + 4.50 = 1.50 (> 0)"
                                         << "QLabel {background-color: red; }";
    QTest::newRow("-3 + 2.5 = -0.50: fine") << 2.5f << "max gain: -3.00 + 2.50 = -0.50 (<= 0)"
                                          << "QLabel {background-color: green; }";
}

void TestEqDialog::maxGainLabel()
{
    QFETCH(float, peak);
    QFETCH(QString, text);
    QFETCH(QString, style);
    DialogRig rig({point(EQPeaking, 1000, peak, 1)});
    rig.editor.totalGain->setValue(-3);
    rig.open();
    QCOMPARE(rig.dialog->maxGainLabel()->text(), text);
    QCOMPARE(rig.dialog->maxGainLabel()->styleSheet(), style);
    // A curve change updates it too.
    rig.editor.curve->models()[0]->setGain(-1);
    rig.editor.curve->models()[0]->emitValueChanged();
    // With the only point at -1 the curve never rises above 0, so the sum is at most -3. Only the
    // ending is compared, which keeps the check independent of where the curve's maximum is
    // sampled.
    QVERIFY(rig.dialog->maxGainLabel()->text().endsWith(QStringLiteral("(<= 0)")));
}

void TestEqDialog::gainRangeCombo()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    rig.open();
    QLineEdit* edit = rig.dialog->gainRangeBox()->lineEdit();
    // Sends the text key by key because the axis follows it as it grows: "300" passes through "3"
    // and "30" on the way.
    auto typed = [&](const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    QtCharts::QValueAxis* y = rig.editor.curve->axisY();
    // Neither "1" nor "15" moves the axis, which stays at 20.
    typed(QStringLiteral("15"));
    QCOMPARE(y->max(), 20.0);
    typed(QStringLiteral("60"));
    // One number sets both ends, so the axis stays symmetric about 0.
    QCOMPARE(y->min(), -60.0);
    QCOMPARE(y->max(), 60.0);
    typed(QStringLiteral("300"));
    QVERIFY(!edit->hasAcceptableInput()); // refused by the validator
    QCOMPARE(y->max(), 30.0);              // what "30" on the way set, not 300
}

void TestEqDialog::undoAndRedoAfterDrag()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1), point(EQPeaking, 200, 0, 1)});
    rig.open();
    QVERIFY(!rig.dialog->revertAction()->isEnabled());
    EQPointView* handle = rig.editor.curve->pointViews()[0];
    // Scene y grows downwards, so moving right and up raises both frequency and gain. The drag has
    // two moves but must leave a single history entry, so that one undo takes back the whole
    // gesture.
    eqtest::dragHandle(handle, Qt::LeftButton, {QPointF(20, -20), QPointF(40, -60)});
    const EQPointParams moved = rig.editor.curve->points()[0];
    QVERIFY(moved.freq > 1000.0f && moved.gain > 0.0f);
    QVERIFY(rig.dialog->revertAction()->isEnabled());
    QVERIFY(!rig.dialog->redoAction()->isEnabled());
    QCOMPARE(rig.dialog->history().entries().size(), size_t(1));

    rig.dialog->revertAction()->trigger();
    QCOMPARE(rig.editor.curve->points()[0].freq, 1000.0f);
    QCOMPARE(rig.editor.curve->points()[0].gain, 0.0f);
    QVERIFY(!rig.dialog->revertAction()->isEnabled());
    QVERIFY(rig.dialog->redoAction()->isEnabled());
    // The handle and the column follow the restored point.
    const QPointF onChart = rig.editor.scenePos(1000, 0);
    // The handle was fetched before the drag, so undo has to move the existing view rather than
    // replace it.
    QVERIFY((handle->centreInScene() - onChart).manhattanLength() < 1e-6);
    QCOMPARE(rig.editor.strip->columns()[0]->freqBox()->value(), 1000);

    rig.dialog->redoAction()->trigger();
    QCOMPARE(rig.editor.curve->points()[0].freq, moved.freq);
    QCOMPARE(rig.editor.curve->points()[0].gain, moved.gain);
    QVERIFY(rig.dialog->revertAction()->isEnabled());
    QCOMPARE(rig.dialog->history().entries().size(), size_t(1)); // undo and redo record nothing
}

void TestEqDialog::undoOfShelfSwitchRestoresQ12()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 12)});
    rig.open();
    EQPointInfoView* column = rig.editor.strip->columns()[0];
    // The shelf limits Q to 5, so this one switch changes two values, Q from 12 to 5 and the type,
    // and records an entry for each.
    column->typeBox()->setCurrentIndex(column->typeBox()->findText(QStringLiteral("High Shelf")));
    QCOMPARE(rig.editor.curve->points()[0].q, 5.0f);
    QCOMPARE(rig.dialog->history().entries().size(), size_t(2)); // the clamped Q, then the type
    // Undo runs backwards: the first step restores the type, and with it the Q box's maximum of
    // 30, and the second restores Q 12. In the other order the box would still have the shelf's
    // limit and could not hold 12.
    rig.dialog->revertAction()->trigger();
    rig.dialog->revertAction()->trigger();
    QCOMPARE(rig.editor.curve->points()[0].type, uint32_t(EQPeaking));
    QCOMPARE(rig.editor.curve->points()[0].q, 12.0f);
    QCOMPARE(column->qBox()->maximum(), 30.0);
    QCOMPARE(column->qBox()->value(), 12.0);
    QCOMPARE(column->typeBox()->currentText(), QStringLiteral("Peaking"));
    QCOMPARE(rig.dialog->history().entries().size(), size_t(2)); // undo records nothing
}

void TestEqDialog::snapExportWritesTheImage()
{
    // The prompt is never passed to the dialog; it takes effect by existing, so it must be in
    // place before an action asks something.
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    DialogRig rig({point(EQPeaking, 500, 3, 1)});
    rig.editor.totalGain->setValue(-2);
    prompt.answerPath(dir.filePath(QStringLiteral("curve"))); // the suffix is added
    rig.dialog->exportSnapAction()->trigger();
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompt.asks().at(0).filter, QStringLiteral("snap (*.snap)"));
    QFile f(dir.filePath(QStringLiteral("curve.snap")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // f32 -2, count 1, mask 1, record: index 0, peaking, 500 Hz, gain 3.0, Q 1.0.
    QCOMPARE(f.readAll(), hex("000000C0 01000000 01000000 0000 0200 F4010000 00004040 0000803F"));
}

void TestEqDialog::snapImportAllowance_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("applied");
    // Total gain 1.0, three records, and mask 7 with bits 0 to 2 set. With three records the file
    // has 12 + 3 * 16 = 60 bytes, which is 92 - 32: the group's size without its two pass records.
    const QByteArray head = hex("0000803F 03000000 07000000");
    const QByteArray three = hex("0000 0200 E8030000 0000C040 00000040"   // 1000 Hz, +6, Q 2
                                 "0100 0200 D0070000 000080C0 0000803F"   // 2000 Hz, -4, Q 1
                                 "0200 0200 A00F0000 00000000 0000803F"); // 4000 Hz, 0, Q 1
    QTest::newRow("32 bytes shorter, no pass points: accepted")
        << head + three << "import snapshot successfully" << true;
    // The pass record replaces the first of the three, since mid(16) drops that one, and the file
    // stays at 60 bytes. The refusal therefore depends on the record's type, even though the
    // message speaks of size.
    QTest::newRow("32 bytes shorter with a pass point: refused")
        << head + hex("0000 0700 E8030000 00000040 00000000") + three.mid(16) << "snapshot size mismatched with current group"
        << false;
    // 61 bytes match neither the full 92 nor the allowed 60.
    QTest::newRow("one byte off: refused") << head + three + hex("00") << "snapshot size mismatched with current group"
                                           << false;
    QByteArray badIndex = head + three;
    // Byte 12 is the first one after the header, the low byte of the first record's index. The
    // length is still acceptable, so the file gets past the size check and a different message is
    // expected.
    badIndex[12] = 9; // a record for a point that does not exist
    QTest::newRow("right size, refused by the group") << badIndex << "failed to import snapshot" << false;
}

void TestEqDialog::snapImportAllowance()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(bool, applied);
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    DialogRig rig(withPasses());
    // These two checks pin what the rows rely on: a 92-byte group in which pass points are
    // recognised.
    QCOMPARE(rig.editor.group->toBytes().size(), 92);
    QVERIFY(EQEditDialog::imageHasPassPoint(rig.editor.group->toBytes()));
    const QByteArray before = rig.editor.group->toBytes();
    // Answers are queued in the order they are needed, the path for the file prompt and then the
    // button for the result message.
    prompt.answerPath(writeFile(dir, QStringLiteral("in.snap"), file));
    prompt.answerButton(QMessageBox::Ok);
    rig.dialog->importSnapAction()->trigger();
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::OpenFile);
    QCOMPARE(prompt.asks().at(1).title, QStringLiteral("EQ 0x2001"));
    QCOMPARE(prompt.asks().at(1).text, message);
    if (applied) {
        QCOMPARE(rig.editor.totalGain->value(), 1.0);
        QCOMPARE(rig.editor.curve->points()[0].freq, 1000.0f);
        QCOMPARE(rig.editor.curve->points()[0].gain, 6.0f);
        QCOMPARE(rig.editor.curve->points()[1].gain, -4.0f);
        QCOMPARE(rig.editor.curve->points()[3].freq, 40.0f); // the pass points keep theirs
        QCOMPARE(rig.editor.strip->columns()[0]->gainBox()->value(), 6.0);
        QCOMPARE(rig.dialog->history().entries().size(), size_t(0)); // an import is no user edit
    } else {
        // Comparing the whole image rules out a partial import: in the row with the bad index the
        // second and third records are valid, yet they must not be applied.
        QCOMPARE(rig.editor.group->toBytes(), before);
    }
}

void TestEqDialog::snapExportFailureIsReported()
{
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    DialogRig rig({point(EQPeaking, 500, 3, 1)});
    // The directory does not exist, so opening the file for writing fails.
    prompt.answerPath(dir.filePath(QStringLiteral("missing/dir/a.snap")));
    prompt.answerButton(QMessageBox::Ok);
    rig.dialog->exportSnapAction()->trigger();
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::Warning);
    // The text after "error " is left open, as it depends on the failure. The expected path also
    // shows that a name already ending in .snap gets no second suffix.
    QVERIFY(prompt.asks().at(1).text.startsWith(
        QStringLiteral("failed to open file %1, error ").arg(dir.filePath(QStringLiteral("missing/dir/a.snap")))));
}

// A plain QDialog presses its default button on Return or Enter, which could close the editor in
// the middle of typing. Both keys are tried from a spin box, and Return on the dialog itself.
void TestEqDialog::enterDoesNotClose()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    rig.open();
    QSpinBox* box = rig.editor.strip->columns()[0]->freqBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("2000"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
    QTest::keyClick(rig.dialog.get(), Qt::Key_Return);
    QVERIFY(rig.dialog->isVisible());
    // Rejected is also the result before a dialog has finished, so this check means something only
    // together with isVisible().
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(rig.editor.curve->points()[0].freq, 2000.0f); // Enter still finished the edit
}

void TestEqDialog::snapshotAndResetSendOnDialogChannel()
{
    DialogRig rig({point(EQPeaking, 1000, 2, 1)});
    rig.open();
    rig.editor.curve->models()[0]->setGain(5);
    rig.editor.curve->models()[0]->emitValueChanged();
    // Choosing "origin" brings back the gain of 2 and sends the group. The list below holds
    // exactly one message, so the model change before it sent nothing by itself.
    rig.dialog->snapshot()->boxSnaps()->setCurrentIndex(1); // "origin"
    QCOMPARE(rig.editor.curve->points()[0].gain, 2.0f);
    QCOMPARE(rig.pending(), QStringList{effecttest::groupWrite(5, 0x2001, rig.editor.group->toBytes())});
    rig.editor.curve->models()[0]->setGain(7);
    rig.editor.curve->models()[0]->emitValueChanged();
    QTest::mouseClick(rig.dialog->resetButton(), Qt::LeftButton);
    QCOMPARE(rig.editor.curve->points()[0].gain, 2.0f); // the point's default
    // Only the last message is compared, because the one from the snapshot may still be pending.
    QCOMPARE(rig.pending().last(), effecttest::groupWrite(5, 0x2001, rig.editor.group->toBytes()));
    // The close button finishes with Accepted, unlike the untouched result in enterDoesNotClose().
    QTest::mouseClick(rig.dialog->closeButton(), Qt::LeftButton);
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
}

void TestEqDialog::helpSaysUnderDevelopment()
{
    ScriptedPrompt prompt;
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    // No answer is queued; the test only reads the recorded prompt.
    rig.dialog->helpAction()->trigger();
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().at(0).title, QStringLiteral("no help document"));
    QCOMPARE(prompt.asks().at(0).text, QStringLiteral("document is under development"));
}

void TestEqDialog::borrowedWidgetsAreGivenBack()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    rig.open();
    QWidget* gain = rig.editor.totalGainView->widget();
    // A Qt parent deletes its children, so the dialog has to release the borrowed widgets before
    // it dies. Otherwise the editor would be left with dangling pointers and delete them a second
    // time.
    rig.dialog.reset();
    QVERIFY(!rig.editor.curve->parent());
    QVERIFY(!rig.editor.strip->parent());
    QVERIFY(!gain->parent());
    // The values no longer tell a dead dialog: edits and changes run cleanly.
    rig.editor.totalGain->setValue(4);
    rig.editor.totalGain->notifyEdited();
    rig.editor.curve->models()[0]->notifyEdited();
    QCOMPARE(rig.editor.curve->models()[0]->point().freq, 1000.0f);
}

void TestEqDialog::ownerDeletingCurveFirstIsSafe()
{
    DialogRig rig({point(EQPeaking, 1000, 0, 1)});
    rig.open();
    // The mode goes while the dialog still stands (a channel reset).
    rig.editor.strip.reset();
    rig.editor.curve.reset();
    // The dialog was built with raw pointers, so this call can work only if it notices that the
    // curve is gone. Nothing is compared: the test passes by reaching its end without a crash.
    rig.dialog->updateMaxGainLabel();
    rig.dialog.reset();
}

// Each row expects eleven labels from +range to -range in steps of a fifth of the range, for
// example 60 / 5 = 12.
void TestEqDialog::gainLabelsShowTheirNumbers_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("20 dB") << QStringLiteral("20")
                           << QStringList{"20", "16", "12", "8", "4", "0", "-4", "-8", "-12", "-16", "-20"};
    QTest::newRow("60 dB") << QStringLiteral("60")
                           << QStringList{"60", "48", "36", "24", "12", "0", "-12", "-24", "-36", "-48", "-60"};
    QTest::newRow("200 dB") << QStringLiteral("200")
                            << QStringList{"200", "160", "120", "80", "40", "0", "-40", "-80", "-120", "-160", "-200"};
}

void TestEqDialog::gainLabelsShowTheirNumbers()
{
    QFETCH(QString, range);
    QFETCH(QStringList, labels);
    // A peak near the top of the smallest range: its highest-gain marker sits at the top.
    DialogRig rig({point(EQPeaking, 1000, 18, 1), point(EQPeaking, 100, -6, 1)});
    rig.open();
    rig.dialog->gainRangeBox()->setCurrentText(range);
    // Gives the chart a chance to lay out the new labels. QTRY_COMPARE then keeps polling until
    // their number is right or it times out.
    QApplication::processEvents();
    CurveView* curve = rig.editor.curve.get();
    // The dialog at the size it opens with.
    QTRY_COMPARE(gainLabels(curve).size(), labels.size());
    QStringList shown;
    for (const auto& label : gainLabels(curve)) {
        shown << label.first;
        // Not cut off by the view either.
        QVERIFY2(shownRect(curve).contains(label.second), qPrintable(label.first));
    }
    // Comparing the texts also catches labels that the chart shortened for lack of room, which a
    // count alone would miss.
    QCOMPARE(shown, labels);
    QVERIFY2(shownRect(curve).contains(curve->marker()->sceneBoundingRect()), qPrintable(curve->marker()->text()));
}

// Supplies main() with an application object and runs the slots. The moc output is included below
// because a class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestEqDialog)
#include "tst_eq_dialog.moc"
