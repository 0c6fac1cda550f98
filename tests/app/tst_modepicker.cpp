#include "app/CopyrightDialog.h"
#include "atkui/SelectAtkModeDialog.h"
#include "widgets/ShellGlobals.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class ModePickerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initShellResources(); }
    void listsModesInOrder();
    void doubleClickAcceptsWithThatMode();
    void okAcceptsCurrentAndCancelRejects();
    void emptyListNeverAcceptsWithoutAMode();
    void copyrightShowsLogo();
};

namespace {
// The ids differ from the row numbers 0, 1 and 2, so a dialog that returned the row instead of the
// id would be caught.
const std::vector<std::pair<QString, int>> kModes{{"Music", 3}, {"Movie", 7}, {"Game", 11}};
}

void ModePickerTest::listsModesInOrder()
{
    SelectAtkModeDialog dialog(kModes);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Mode"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    QCOMPARE(list->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list->item(i)->text(), kModes[size_t(i)].first);
        QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), kModes[size_t(i)].second);
    }
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->isDefault());
}

void ModePickerTest::doubleClickAcceptsWithThatMode()
{
    SelectAtkModeDialog dialog(kModes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    const QRect rect = list->visualItemRect(list->item(1));
    // The clicks go to the viewport because visualItemRect() gives viewport coordinates. Row 1 is
    // "Movie", hence id 7 below.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedModeId(), 7);
}

void ModePickerTest::okAcceptsCurrentAndCancelRejects()
{
    SelectAtkModeDialog dialog(kModes);
    dialog.show();
    dialog.findChild<QListWidget*>(QStringLiteral("listWidget"))->setCurrentRow(2);
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedModeId(), 11);

    SelectAtkModeDialog cancelled(kModes);
    cancelled.show();
    cancelled.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void ModePickerTest::emptyListNeverAcceptsWithoutAMode()
{
    SelectAtkModeDialog dialog({});
    dialog.show();
    QCOMPARE(dialog.findChild<QListWidget*>(QStringLiteral("listWidget"))->count(), 0);
    // -1 stands for no mode.
    QCOMPARE(dialog.selectedModeId(), -1);
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    // Rejected is also the result of a dialog that has not finished yet, so visibility is what
    // shows that OK left it open.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void ModePickerTest::copyrightShowsLogo()
{
    CopyrightDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Copyright"));
    QCOMPARE(dialog.maximumSize(), QSize(580, 240));
    const QPixmap logo = dialog.findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue);
    QVERIFY(!logo.isNull());
    // The logo must fit into the dialog's maximum width.
    QVERIFY(logo.width() <= 580);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(ModePickerTest)
#include "tst_modepicker.moc"
