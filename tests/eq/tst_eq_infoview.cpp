/*
 * Checks the column that shows one EQ point in both directions: from the model into boxes and
 * sliders, and from the widgets back into the stored point. A test builds a Column around a short
 * point list, drives a widget or the model, then compares the widgets, the stored point and an
 * edit counter. The counter tells a user's edit from a model update, as both can end in the same
 * widget values. Where the device version matters, a VersionRig has to be built before the Column.
 */
#include "eq/EQPointInfoView.h"
#include "model/EffectModel.h"
#include "support/CtrlTestModel.h"
#include "support/EQEditorFixture.h"
#include "values/EQVer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its fixed name. A "leak:" line drops reports whose
    // stack matches the pattern, here by library name.
    return "leak:libqoffscreen\n";
}

using eqtest::EQEditor;
using eqtest::point;

namespace {

// The controller the columns read the device version from.
struct VersionRig
{
    explicit VersionRig(const EQVer& version)
    {
        // The global model is swapped first and the old one kept, so the destructor can put it
        // back while this rig's model still exists. Otherwise later tests would read a destroyed
        // object.
        previous = setEffectModel(&model);
        model.setCurrentChannel(5);
        model.versions()[5] = version;
    }
    ~VersionRig() { setEffectModel(previous); }
    CtrlTestModel model;
    GlobalModel* previous = nullptr;
};

// False means disabled, but also a text that is not in the box or a model of another kind. A true
// result therefore proves that the item is present as well.
bool itemEnabled(QComboBox* box, const QString& text)
{
    auto* m = qobject_cast<QStandardItemModel*>(box->model());
    const int row = box->findText(text);
    return m && row >= 0 && m->item(row)->isEnabled();
}

struct Column
{
    explicit Column(const std::vector<EQPointParams>& list, int format = 7) : editor(list, format, false)
    {
        // The listener is added after setModel(), so edits starts at 0 once the view is bound. It
        // captures this, so a Column must stay where it was built. The view is declared after the
        // editor and is therefore destroyed before the model it shows.
        view.setModel(editor.curve->models()[0]);
        editor.curve->models()[0]->addEditListener([this](Value*) { ++edits; });
    }
    EQPointModel* model() const { return editor.curve->models()[0]; }
    const EQPointParams& p() const { return editor.curve->points()[0]; }
    EQEditor editor;
    EQPointInfoView view;
    int edits = 0;
};

} // namespace

class TestEqInfoView : public QObject
{
    Q_OBJECT
private slots:
    void columnShowsThePoint();
    void frequencyBoxLimitsAndFilterReturns();
    void gainSliderDragReportsOnceAtRelease();
    void peakingQ12ToHighShelfEndsAtQ5();
    void typeItemsPerFormat_data();
    void typeItemsPerFormat();
    void qShelfItemsPerVersion_data();
    void qShelfItemsPerVersion();
    void passColumnsComeFirst();
    void modelUpdatesAreNeverEdits();
    void restoredPeakingQ12IsKept();
    void enableButtonTogglesPoint();
};

void TestEqInfoView::columnShowsThePoint()
{
    Column c({point(EQPeaking, 1234, -3.25f, 2.5f)});
    QCOMPARE(c.view.indexButton()->text(), QStringLiteral("1"));
    QCOMPARE(c.view.freqBox()->value(), 1234);
    QCOMPARE(c.view.freqSlider()->value(), 1234);
    QCOMPARE(c.view.gainBox()->value(), -3.25);
    QCOMPARE(c.view.gainBox()->decimals(), 2);
    // Sliders hold integers, so they are scaled: gain in hundredths of a dB (-3.25 gives -325) and
    // Q in thousandths (2.5 gives 2500). Frequency is 1:1.
    QCOMPARE(c.view.gainSlider()->value(), -325);
    QCOMPARE(c.view.qBox()->value(), 2.5);
    QCOMPARE(c.view.qSlider()->value(), 2500);
    QCOMPARE(c.view.typeBox()->currentText(), QStringLiteral("Peaking"));
    QVERIFY(c.view.freqBox()->isEnabled());
    QCOMPARE(c.view.indexButton()->styleSheet(), QStringLiteral("QPushButton { background-color: green; }"));
    QCOMPARE(c.view.freqBox()->toolTip(), QStringLiteral("Centeral Frequency"));
    // Without keyboard tracking a spin box reports a typed number when the entry is finished, not
    // after each digit, so typing 1234 does not pass through 1, 12 and 123.
    QVERIFY(!c.view.freqBox()->keyboardTracking());
    QCOMPARE(c.view.rollOffBox()->count(), 6);
    QCOMPARE(c.view.rollOffBox()->itemText(5), QStringLiteral("36dB/Oct"));
    QCOMPARE(c.model()->infoView(), &c.view);
    QCOMPARE(c.edits, 0);
}

void TestEqInfoView::frequencyBoxLimitsAndFilterReturns()
{
    Column c({point(EQPeaking, 1000, 0, 1)});
    c.view.freqBox()->setValue(25000);
    QCOMPARE(c.view.freqBox()->value(), 22000);
    QCOMPARE(c.p().freq, 22000.0f);
    QCOMPARE(c.edits, 1);
    // A filter that changes the value: the stored value comes back into the box.
    c.model()->setFreqFilter([](float hz) { return std::round(hz / 10) * 10; });
    // 1234 / 10 rounds to 123, so 1230 is stored. Writing it back into the box and the slider must
    // not count again: the counter goes from 1 to 2 for the whole round trip.
    c.view.freqBox()->setValue(1234);
    QCOMPARE(c.p().freq, 1230.0f);
    QCOMPARE(c.view.freqBox()->value(), 1230);
    QCOMPARE(c.view.freqSlider()->value(), 1230);
    QCOMPARE(c.edits, 2);
}

void TestEqInfoView::gainSliderDragReportsOnceAtRelease()
{
    Column c({point(EQPeaking, 1000, 0, 1)});
    QSlider* s = c.view.gainSlider();
    s->setSliderDown(true);
    // Seven steps up to 350, which is 3.5 dB. The box and the stored gain follow the drag at once,
    // while the edit is held back until setSliderDown(false).
    for (int v = 50; v <= 350; v += 50)
        s->setSliderPosition(v);
    QCOMPARE(c.view.gainBox()->value(), 3.5);
    QCOMPARE(c.p().gain, 3.5f);
    QCOMPARE(c.edits, 0);
    s->setSliderDown(false);
    QCOMPARE(c.edits, 1);
    QVERIFY(!c.model()->isDragging());
}

void TestEqInfoView::peakingQ12ToHighShelfEndsAtQ5()
{
    Column c({point(EQPeaking, 1000, 0, 12)});
    QCOMPARE(c.view.qBox()->value(), 12.0);
    // Q 12 is legal for peaking (limit 30) but not for a high shelf (limit 5). The new type has to
    // narrow the box, the slider and the stored value together, or they would disagree.
    c.view.typeBox()->setCurrentIndex(c.view.typeBox()->findText(QStringLiteral("High Shelf")));
    QCOMPARE(c.p().type, uint32_t(EQHighShelf));
    QCOMPARE(c.p().q, 5.0f);
    QCOMPARE(c.view.qBox()->maximum(), 5.0);
    QCOMPARE(c.view.qSlider()->maximum(), 5000);
    QCOMPARE(c.view.qBox()->value(), 5.0);
    QCOMPARE(c.edits, 2); // the clamped Q, then the type
    // Back to peaking: the range widens again, the value stays.
    c.view.typeBox()->setCurrentIndex(c.view.typeBox()->findText(QStringLiteral("Peaking")));
    QCOMPARE(c.view.qBox()->maximum(), 30.0);
    QCOMPARE(c.p().q, 5.0f);
}

void TestEqInfoView::typeItemsPerFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("items");
    // Formats 0 and 8, which versionForFormat in tst_eqmath.cpp maps to the parallel cores, offer
    // three types. Formats 7 and 11 map to cascade cores and offer nine; 12 has no core and leaves
    // the box empty.
    QTest::newRow("format 0") << 0 << 3;
    QTest::newRow("format 8") << 8 << 3;
    QTest::newRow("format 7") << 7 << 9;
    QTest::newRow("format 11") << 11 << 9;
    QTest::newRow("format 12") << 12 << 0;
}

void TestEqInfoView::typeItemsPerFormat()
{
    QFETCH(int, format);
    QFETCH(int, items);
    Column c({point(EQPeaking, 1000, 0, 1)}, format);
    QCOMPARE(c.view.typeBox()->count(), items);
    if (items == 3) {
        QCOMPARE(c.view.typeBox()->itemText(0), QStringLiteral("High Pass"));
        QCOMPARE(c.view.typeBox()->itemText(2), QStringLiteral("Peaking"));
        QCOMPARE(c.view.gainBox()->decimals(), 0);
    }
    if (items == 9) {
        auto* list = qobject_cast<QListView*>(c.view.typeBox()->view());
        // Hidden rows are missing from the popup but stay in the model, so count() still gives 9
        // and the indices of the other types do not move.
        QVERIFY(list->isRowHidden(7) && list->isRowHidden(8));
        QVERIFY(!list->isRowHidden(2));
    }
}

void TestEqInfoView::qShelfItemsPerVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1.0.0.1") << "1.0.0.1" << true;
    // The middle version alone disables the items, so no single "at least" or "at most" comparison
    // of versions can satisfy all three rows.
    QTest::newRow("1.0.0.2") << "1.0.0.2" << false;
    QTest::newRow("1.0.0.3") << "1.0.0.3" << true;
}

void TestEqInfoView::qShelfItemsPerVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, enabled);
    VersionRig rig(EQVer::fromString(version));
    Column c({point(EQPeaking, 1000, 0, 1)});
    QCOMPARE(itemEnabled(c.view.typeBox(), QStringLiteral("High Shelf-Q Type")), enabled);
    QCOMPARE(itemEnabled(c.view.typeBox(), QStringLiteral("Low Shelf-Q Type")), enabled);
    QVERIFY(itemEnabled(c.view.typeBox(), QStringLiteral("High Shelf")));
}

void TestEqInfoView::passColumnsComeFirst()
{
    EQEditor e({point(EQPeaking, 100, 0, 1), point(EQLowPassAdvance, 18000, 0, 0.7, false),
                point(EQPeaking, 1000, 0, 1), point(EQHighPassAdvance, 40, 0, 0.7, false)});
    // The list order is peaking, low pass, peaking, high pass. The strip moves the passes to the
    // front, high pass first, while the peaking columns keep their list numbers: index 0 reads "1"
    // and index 2 reads "3".
    const std::vector<EQPointInfoView*> strip = e.strip->stripColumns();
    QCOMPARE(strip.size(), size_t(4));
    QStringList labels;
    for (EQPointInfoView* c : strip)
        labels << c->indexButton()->text();
    QCOMPARE(labels, (QStringList{"HP", "LP", "1", "3"}));
    QCOMPARE(e.strip->columns().size(), size_t(2));
    for (EQPointInfoView* c : {strip[0], strip[1]}) {
        // isHidden() reports the widget's own state. isVisible() would also depend on whether the
        // parent windows are shown.
        QVERIFY(c->gainBox()->isHidden() && c->gainSlider()->isHidden() && c->qBox()->isHidden() &&
                c->qSlider()->isHidden() && c->typeBox()->isHidden());
        QVERIFY(!c->rollOffBox()->isHidden() && !c->freqBox()->isHidden() && !c->freqSlider()->isHidden());
        QVERIFY(!c->freqBox()->isEnabled()); // disabled points
        QCOMPARE(c->indexButton()->styleSheet(), QStringLiteral("QPushButton { background-color: gray; }"));
    }
    QVERIFY(strip[2]->rollOffBox()->isHidden());
}

void TestEqInfoView::modelUpdatesAreNeverEdits()
{
    Column c({point(EQPeaking, 1000, 0, 1)});
    // Building the editor may already have raised the change count, so the test compares with a
    // snapshot. Model updates must raise changes but leave edits at 0.
    const int changes = c.editor.changes;
    c.model()->setPara(point(EQLowShelf, 250, -4.5f, 2));
    c.model()->setPara(point(EQPeaking, 600, 2, 8, false));
    QCOMPARE(c.edits, 0);
    QCOMPARE(c.view.freqBox()->value(), 600);
    // setPara limits Q by the type before the change (low shelf: 5).
    QCOMPARE(c.p().q, 5.0f);
    QCOMPARE(c.view.qBox()->value(), 5.0);
    QCOMPARE(c.view.qBox()->maximum(), 30.0);
    QVERIFY(!c.view.pointEnabled());
    QVERIFY(!c.view.freqBox()->isEnabled());
    QCOMPARE(c.p().type, uint32_t(EQPeaking));
    QVERIFY(c.editor.changes > changes);
}

void TestEqInfoView::restoredPeakingQ12IsKept()
{
    Column c({point(EQHighShelf, 1000, 0, 3)});
    QCOMPARE(c.view.qBox()->maximum(), 5.0);
    // As an imported snapshot or a device read brings it: index 0, peaking, 1000 Hz,
    // gain 0, Q 12 (type before Q).
    const QByteArray record = QByteArray::fromHex("0000 0200 E8030000 00000000 00004041");
    // The record is little endian: E8030000 is 1000 and 00004041 is 0x41400000, the float 12. All
    // 16 bytes are consumed. Unlike setPara() above, the Q is limited by the new type, so 12 is
    // not cut to the shelf's 5.
    QCOMPARE(c.editor.values[0]->parse(record.constData(), record.size(), 0), 16);
    QCOMPARE(c.p().q, 12.0f);
    QCOMPARE(c.view.qBox()->value(), 12.0);
    QCOMPARE(c.view.qBox()->maximum(), 30.0);
    QCOMPARE(c.view.typeBox()->currentText(), QStringLiteral("Peaking"));
    QCOMPARE(c.edits, 0);
}

void TestEqInfoView::enableButtonTogglesPoint()
{
    Column c({point(EQPeaking, 1000, 0, 1)});
    QTest::mouseClick(c.view.indexButton(), Qt::LeftButton);
    QCOMPARE(c.p().enabled, uint8_t(0));
    QVERIFY(!c.view.gainBox()->isEnabled());
    QCOMPARE(c.edits, 1);
    QVERIFY(!c.editor.curve->pointViews().empty() || !c.editor.curve->isActive());
    QTest::mouseClick(c.view.indexButton(), Qt::LeftButton);
    QCOMPARE(c.p().enabled, uint8_t(1));
    QCOMPARE(c.edits, 2);
}

// QTEST_MAIN creates the QApplication that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestEqInfoView)
#include "tst_eq_infoview.moc"
