/*
 * Tests a key detection dialog by building it on a model object, emitting that model's remote key
 * signal and reading back rows, labels and result. Data-driven slots take inputs and expected
 * values from the slot of the same name ending in _data. Each test creates its model before the
 * dialog that points to it, so the dialog is destroyed first and no counts carry over.
 */
#include "record/touch/KeyTouchDetectDialog.h"
#include "support/CtrlTestModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Texts come in row order, so one list comparison checks number, captions and order together.
QStringList rowTexts(const KeyTouchDetectDialog& dialog)
{
    QStringList out;
    for (const KeyEventRow& row : dialog.rows())
        out << row.checkBox->text();
    return out;
}

} // namespace

class KeyTouchTest : public QObject
{
    Q_OBJECT
private slots:
    void rowPerKnownCode_data();
    void rowPerKnownCode();
    void remoteEventsAreCounted();
    void otherChannelsAndCodesAreIgnored();
    void buttonsChooseAndAccept_data();
    void buttonsChooseAndAccept();
    void closingIsSelectLevel_data();
    void closingIsSelectLevel();
};

void KeyTouchTest::rowPerKnownCode_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<QStringList>("rows");
    // Not sorted on purpose: rows follow the list passed in, so 10, 11, 0 must put single click
    // last.
    QTest::newRow("list order") << QList<int>{10, 11, 0} << QStringList{"touch", "release", "single click"};
    QTest::newRow("every code") << QList<int>{0, 1, 2, 3, 4, 5, 10, 11}
                                << QStringList{"single click", "long press", "press and hold", "long press and release",
                                               "double click", "triple click", "touch", "release"};
    // Only 4 has a caption here. The other three codes are skipped without leaving an empty row.
    QTest::newRow("unknown codes add nothing") << QList<int>{7, 4, -1, 12} << QStringList{"double click"};
    QTest::newRow("none") << QList<int>{} << QStringList{};
}

void KeyTouchTest::rowPerKnownCode()
{
    QFETCH(QList<int>, events);
    CtrlTestModel model;
    KeyTouchDetectDialog dialog(&model, 3, std::vector<int>(events.begin(), events.end()));
    QTEST(rowTexts(dialog), "rows");
    QCOMPARE(dialog.windowTitle(), QString("按键检测"));
    QCOMPARE(dialog.findChild<QLabel*>("labelCurrentLevel")->text(), QString("current level 3"));
    // Ok is the action from the start, so closing without a button has to change it;
    // closingIsSelectLevel checks that.
    QCOMPARE(dialog.action(), int(KeyTouchDetectDialog::Ok));
    for (const KeyEventRow& row : dialog.rows()) {
        QCOMPARE(row.count, 0);
        QVERIFY(!row.checkBox->isChecked());
        QCOMPARE(row.countLabel->text(), QString());
    }
}

void KeyTouchTest::remoteEventsAreCounted()
{
    CtrlTestModel model;
    KeyTouchDetectDialog dialog(&model, 5, {10, 11, 0});
    emit model.feedRemoteKeyPress(10, 11);
    emit model.feedRemoteKeyPress(10, 11);
    emit model.feedRemoteKeyPress(10, 0);
    const std::vector<KeyEventRow>& rows = dialog.rows();
    // Row 0 stands for event code 10, the same number as the channel in the signals. It would
    // count up if the two signal arguments were mixed up.
    QCOMPARE(rows[0].count, 0);
    QVERIFY(!rows[0].checkBox->isChecked());
    QCOMPARE(rows[1].count, 2);
    QCOMPARE(rows[1].countLabel->text(), QString("trigger count: 2"));
    QVERIFY(rows[1].checkBox->isChecked());
    QCOMPARE(rows[2].countLabel->text(), QString("trigger count: 1"));
    // The label shows just the latest event; the two releases before it are replaced.
    QCOMPARE(dialog.findChild<QLabel*>("labelStatus")->text(), QString("event: single click"));
}

void KeyTouchTest::otherChannelsAndCodesAreIgnored()
{
    CtrlTestModel model;
    KeyTouchDetectDialog dialog(&model, 0, {10});
    // Each signal breaks one condition: first a listed code on channel 9, then channel 10 with a
    // code that has no row.
    emit model.feedRemoteKeyPress(9, 10);
    emit model.feedRemoteKeyPress(10, 7);
    QCOMPARE(dialog.rows()[0].count, 0);
    QCOMPARE(dialog.findChild<QLabel*>("labelStatus")->text(), QString());
}

void KeyTouchTest::buttonsChooseAndAccept_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::newRow("OK") << "btnOK" << int(KeyTouchDetectDialog::Ok);
    QTest::newRow("Select Level") << "btnSelectLevel" << int(KeyTouchDetectDialog::SelectLevel);
    QTest::newRow("Recalibration") << "btnRecalibration" << int(KeyTouchDetectDialog::Recalibration);
}

void KeyTouchTest::buttonsChooseAndAccept()
{
    QFETCH(QString, button);
    CtrlTestModel model;
    KeyTouchDetectDialog dialog(&model, 1, {10});
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    // The button is looked up by object name, so renaming the widget in the dialog breaks this
    // test.
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QTEST(dialog.action(), "action");
}

void KeyTouchTest::closingIsSelectLevel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("window button") << false;
}

void KeyTouchTest::closingIsSelectLevel()
{
    QFETCH(bool, escape);
    CtrlTestModel model;
    KeyTouchDetectDialog dialog(&model, 1, {10});
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    // QDialog turns a close into a reject only while it is visible, so the window must be up
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    // Not a confirmation: the caller asks for the level again and writes nothing.
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.action(), int(KeyTouchDetectDialog::SelectLevel));
}

QTEST_MAIN(KeyTouchTest)
#include "tst_keytouch.moc"
