/*
 * Drives SelectChannelDialog through its child widgets, found by object name, and checks the
 * channel number that selectedChannel() returns. A data-driven test checks one radio button per
 * row, two tests cover the default and the state with nothing checked, and the last two run the
 * dialog modally. Every test builds its own dialog, so no choice carries over.
 */
#include "app/SelectChannelDialog.h"
#include "support/ShellModal.h"

#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class ChannelSelectTest : public QObject
{
    Q_OBJECT
private slots:
    void choiceGivesChannel_data();
    void choiceGivesChannel();
    void untouchedDialogGivesEffectChannel();
    void noChoiceCheckedGivesEffectChannel();
    void okAcceptsModally();
    void escapeRejectsModally();
};

void ChannelSelectTest::choiceGivesChannel_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("channel");
    QTest::newRow("audio effect") << "radioAudioEffect" << "Audio Effect" << 6;
    QTest::newRow("eq") << "radioEQ" << "EQ" << 5;
    QTest::newRow("aec") << "radioAEC" << "AEC" << 8;
    QTest::newRow("record") << "radioRecord" << "Audio Record" << 9;
    QTest::newRow("var record") << "radioVarRecord" << "Variant Length Record" << 19;
    QTest::newRow("touch debug") << "radioTouchDebug" << "Touch Debug" << 10;
    QTest::newRow("io test") << "radioIOTest" << "IO Test" << 11;
    QTest::newRow("atk") << "radioATK" << "ATK" << 17;
    QTest::newRow("mic dut") << "radioMicDut" << "MIC DUT" << 32;
    // The cast turns 0xFFFF0020 into the negative int -65504. Its low 16 bits are 32, the channel
    // of the MIC DUT row, so a result cut to 16 bits would mix up the two.
    QTest::newRow("mic spk is not 32") << "radioMicSpk" << "MIC SPK" << int(0xFFFF0020u);
    QTest::newRow("multi channel marker") << "radioMultiChannel" << "Multi Channel" << 0x0FFFEEEE;
}

void ChannelSelectTest::choiceGivesChannel()
{
    QFETCH(QString, radio);
    QFETCH(QString, text);
    QFETCH(int, channel);
    SelectChannelDialog dialog;
    auto* button = dialog.findChild<QRadioButton*>(radio);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    button->setChecked(true);
    QCOMPARE(dialog.selectedChannel(), channel);
}

void ChannelSelectTest::untouchedDialogGivesEffectChannel()
{
    SelectChannelDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Type"));
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("radioAudioEffect"))->isChecked());
    QCOMPARE(dialog.selectedChannel(), 6);
    // Matches the eleven rows of choiceGivesChannel_data; a new button needs a row there and a new
    // count here.
    QCOMPARE(dialog.findChildren<QRadioButton*>().size(), 11);
}

void ChannelSelectTest::noChoiceCheckedGivesEffectChannel()
{
    SelectChannelDialog dialog;
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>()) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked, so
        // exclusivity has to go first.
        button->setAutoExclusive(false);
        button->setChecked(false);
    }
    QCOMPARE(dialog.selectedChannel(), 6);
}

void ChannelSelectTest::okAcceptsModally()
{
    SelectChannelDialog dialog;
    // exec() blocks until the dialog closes, so the action is registered beforehand.
    whenModalShown([](QWidget* modal) {
        modal->findChild<QRadioButton*>(QStringLiteral("radioAEC"))->setChecked(true);
        modal->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedChannel(), 8);
}

void ChannelSelectTest::escapeRejectsModally()
{
    SelectChannelDialog dialog;
    whenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(ChannelSelectTest)
#include "tst_channelselect.moc"
