/*
 * Tests the small input dialogs of the graph editor through their widgets: values go in by typing,
 * clicking or setters and come out through each dialog's getters. Child widgets are found by
 * object name, so renaming one in a dialog breaks these tests. A table-driven test checks what
 * Return and Escape do in each dialog, using a helper that shows the dialog and reports how it
 * closed.
 */
#include "atkui/EditAtkNodeGroupDialog.h"
#include "atkui/EditAtkNodeNameDialog.h"
#include "atkui/EnterModeNameDialog.h"
#include "atkui/EnterSegmentCountDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Shows the dialog (the default button acts only on a visible dialog), presses key on
// the widget named focusName, and gives the dialog's result.
int press(QDialog& dialog, const char* focusName, Qt::Key key)
{
    // Failures are negative: -1 for a window that never appeared, -2 for an unknown widget name,
    // -3 for a dialog still open. They cannot be mistaken for Rejected (0) or Accepted (1).
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return -1;
    QWidget* target = dialog.findChild<QWidget*>(focusName);
    if (!target)
        return -2;
    target->setFocus();
    QTest::keyClick(target, key);
    return dialog.isVisible() ? -3 : dialog.result();
}

// Types text into a spin box as a user would, replacing what it shows.
void typeInto(QSpinBox* box, const QString& text)
{
    // Selects the number without its prefix, so typing 2b over 0x1a gives 0x2b. The keys pass
    // through the box's validator, which can refuse a digit.
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestAtkDialogs : public QObject
{
    Q_OBJECT
private slots:
    void segmentCountForTheEqKinds()
    {
        // Start value 10, range 1 to 32, with the high and low pass offered.
        EnterSegmentCountDialog d(10, 1, 32, nullptr, true);
        QCOMPARE(d.objectName(), QString("EnterSegmentCountDialog"));
        QCOMPARE(d.windowTitle(), QString("Enter Segment Count"));
        auto* box = d.findChild<QSpinBox*>("boxSegCount");
        auto* pass = d.findChild<QCheckBox*>("highLowPassEnabled");
        QVERIFY(box && pass);
        QCOMPARE(pass->text(), QString("Enable High/Low Pass"));
        QVERIFY(pass->isVisibleTo(&d));
        // 10 segments plus one each for the high and low pass make 12; with the box unchecked the
        // count is the plain number.
        QCOMPARE(d.segmentCount(), 12);
        QVERIFY(d.isHighLowPassEnabled());
        pass->setChecked(false);
        QCOMPARE(d.segmentCount(), 10);
        QVERIFY(!d.isHighLowPassEnabled());

        // The spin refuses 0 and 33.
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 32);
        // A value past the maximum cannot be typed, so the box ends on something other than 33;
        // the test leaves open what.
        typeInto(box, "33");
        QVERIFY(box->value() != 33);
        typeInto(box, "0");
        QVERIFY(box->value() != 0);
        typeInto(box, "32");
        QCOMPARE(box->value(), 32);
        QCOMPARE(d.segmentCount(), 32);
    }

    void segmentCountForDynamicEq()
    {
        EnterSegmentCountDialog d(1, 1, 4, nullptr, false);
        auto* box = d.findChild<QSpinBox*>("boxSegCount");
        auto* pass = d.findChild<QCheckBox*>("highLowPassEnabled");
        QVERIFY(!pass->isVisibleTo(&d));
        QVERIFY(pass->isChecked()); // checked but not offered: it adds nothing
        QCOMPARE(box->maximum(), 4);
        box->setValue(4);
        QCOMPARE(d.segmentCount(), 4);
        QVERIFY(!d.isHighLowPassEnabled());
    }

    void groupDialogShowsHex()
    {
        EditAtkNodeGroupDialog d(0x1A, nullptr);
        auto* box = d.findChild<QSpinBox*>("boxGroupId");
        QVERIFY(box);
        QCOMPARE(box->text(), QString("0x1a"));
        QCOMPARE(d.groupId(), 0x1A);
        QCOMPARE(box->maximum(), 65535);
        // setValue limits to the range, so 70000 becomes 65535, shown as 0xffff.
        box->setValue(70000);
        QCOMPARE(box->text(), QString("0xffff"));
        typeInto(box, "2b");
        QCOMPARE(d.groupId(), 0x2b);
    }

    void nameDialogKeepsLines()
    {
        EditAtkNodeNameDialog d("one\ntwo", nullptr);
        QCOMPARE(d.readme(), QString("one\ntwo"));
        d.findChild<QPlainTextEdit*>("editReadme")->setPlainText("three");
        QCOMPARE(d.readme(), QString("three"));
        // A default Cancel button would let Return throw the text away.
        QVERIFY(!d.findChild<QPushButton*>("btnCancel")->isDefault());
    }

    void modeDialogStopsAtSixteenBits()
    {
        EnterModeNameDialog d("Test", 0x12, nullptr);
        QCOMPARE(d.windowTitle(), QString("Enter Mode Name"));
        QCOMPARE(d.modeName(), QString("Test"));
        QCOMPARE(d.modeSeqNum(), 0x12);
        auto* box = d.findChild<QSpinBox*>("boxModeSeq");
        QCOMPARE(box->text(), QString("0x12"));
        // The file stores 16 bits: 0x10000 would be written as mode 0.
        QCOMPARE(box->maximum(), 0xFFFF);
        typeInto(box, "10000");
        QVERIFY(d.modeSeqNum() != 0x10000);
        // The limit itself has to remain typeable.
        typeInto(box, "ffff");
        QCOMPARE(d.modeSeqNum(), 0xFFFF);
        d.findChild<QLineEdit*>("editModeName")->clear();
        QCOMPARE(d.modeName(), QString()); // any name, also an empty one
    }

    void keys_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Kept as plain ints to match the int columns, since QFETCH must name the same type as the
        // column.
        const int ret = Qt::Key_Return, esc = Qt::Key_Escape, acc = QDialog::Accepted, rej = QDialog::Rejected;
        QTest::newRow("segment: Return on the spin") << 0 << "boxSegCount" << ret << acc;
        QTest::newRow("segment: Escape") << 0 << "boxSegCount" << esc << rej;
        QTest::newRow("group: Return on the spin") << 1 << "boxGroupId" << ret << acc;
        QTest::newRow("group: Escape") << 1 << "boxGroupId" << esc << rej;
        // OK gets the focus here because Return inside the text editor makes a new line and leaves
        // the dialog open.
        QTest::newRow("name: Return on OK") << 2 << "btnOK" << ret << acc;
        QTest::newRow("name: Escape") << 2 << "editReadme" << esc << rej;
        QTest::newRow("mode: Return on the spin") << 3 << "boxModeSeq" << ret << acc;
        QTest::newRow("mode: Escape") << 3 << "editModeName" << esc << rej;
    }

    void keys()
    {
        QFETCH(int, which);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        std::unique_ptr<QDialog> d;
        // The row's number picks the dialog, and each row gets a new one, so no result carries
        // over.
        switch (which) {
        case 0: d = std::make_unique<EnterSegmentCountDialog>(10, 1, 32, nullptr, true); break;
        case 1: d = std::make_unique<EditAtkNodeGroupDialog>(5, nullptr); break;
        case 2: d = std::make_unique<EditAtkNodeNameDialog>("x", nullptr); break;
        default: d = std::make_unique<EnterModeNameDialog>("m", 1, nullptr); break;
        }
        // A match also proves that the dialog closed, since press gives -3 while it is visible.
        QCOMPARE(press(*d, focus.toLatin1().constData(), Qt::Key(key)), result);
    }

    void returnInTheReadmeIsANewline()
    {
        EditAtkNodeNameDialog d("a", nullptr);
        QCOMPARE(press(d, "editReadme", Qt::Key_Return), -3); // still open
        QVERIFY(d.readme().contains('\n'));
    }

    void buttonsAcceptAndReject()
    {
        EditAtkNodeGroupDialog d(1, nullptr);
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // The same dialog is shown again after Cancel; the second result has to replace the first.
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestAtkDialogs)
#include "tst_atk_dialogs.moc"
