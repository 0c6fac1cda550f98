#include "app/ModifyOfflineSettingDialog.h"
#include "widgets/ShellGlobals.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

namespace {

QJsonObject chipData()
{
    return QJsonDocument::fromJson(R"({
        "version": "0.7.2.0", "sdk": "ZQ21N",
        "eq_groups": [
            {"id": 8193, "count": 10, "tips": "main EQ"},
            {"id": 8194, "count": 40},
            {"id": 8195, "count": 0, "tips": "<b>bold</b>"},
            {"id": 4105, "count": "7"}
        ],
        "modes": [
            {"name": "Music", "groups": [8193, 8195]},
            {"name": "Movie", "groups": [8193]},
            {"name": "Game", "groups": [8193, 4105]}
        ]
    })").object();
}

int countOf(const QJsonObject& data, int i)
{
    return data.value(QStringLiteral("eq_groups")).toArray().at(i).toObject().value(QStringLiteral("count")).toInt(-1);
}

QStringList modeLines(QGroupBox* box)
{
    QStringList lines;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().startsWith(QLatin1String("Use in mode: ")))
            lines.append(label->text());
    }
    return lines;
}

// groups EQ groups, each with a tip and used by every one of three modes.
QJsonObject manyGroups(int groups)
{
    QJsonArray entries;
    QJsonArray ids;
    for (int i = 0; i < groups; ++i) {
        entries.append(QJsonObject{{"id", 8193 + i}, {"count", 10}, {"tips", QStringLiteral("tip %1").arg(i)}});
        ids.append(8193 + i);
    }
    QJsonArray modes;
    for (const char* name : {"Music", "Movie", "Game"})
        modes.append(QJsonObject{{"name", name}, {"groups", ids}});
    return QJsonObject{{"eq_groups", entries}, {"modes", modes}};
}

// The widget's rectangle in the coordinates of ancestor.
QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

class OfflineSettingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setChineseUi(true); } // tips and names as they are
    void oneBoxPerGroupWithHexTitle();
    void shownCountIsWhatIsWritten_data();
    void shownCountIsWhatIsWritten();
    void editedCountIsWritten();
    void modeLinesListUsingModes();
    void tipsShownAsPlainText();
    void cancelLeavesObjectUntouched();
    void otherKeysSurviveAccept();
    void dialogFitsTheScreen_data();
    void dialogFitsTheScreen();
};

void OfflineSettingTest::oneBoxPerGroupWithHexTitle()
{
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), 4);
    QCOMPARE(boxes.at(0)->title(), QStringLiteral("EQ 0x2001"));
    QCOMPARE(boxes.at(3)->title(), QStringLiteral("EQ 0x1009"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Modify UI Settings"));
    QCOMPARE(dialog.countBox(0)->minimum(), 1);
    QCOMPARE(dialog.countBox(0)->maximum(), 32);
}

void OfflineSettingTest::shownCountIsWhatIsWritten_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("shown");
    QTest::newRow("within range") << 0 << 10;
    QTest::newRow("above 32 shows and writes 32") << 1 << 32;
    QTest::newRow("0 shows and writes 1") << 2 << 1;
    QTest::newRow("count as text reads 0, shows 1") << 3 << 1;
}

void OfflineSettingTest::shownCountIsWhatIsWritten()
{
    QFETCH(int, entry);
    QFETCH(int, shown);
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    QCOMPARE(dialog.countBox(entry)->value(), shown);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(countOf(dialog.chipConfig(), entry), shown);
}

void OfflineSettingTest::editedCountIsWritten()
{
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    dialog.countBox(0)->setValue(20);
    dialog.countBox(1)->setValue(5);
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QCOMPARE(countOf(dialog.chipConfig(), 0), 20);
    QCOMPARE(countOf(dialog.chipConfig(), 1), 5);
}

void OfflineSettingTest::modeLinesListUsingModes()
{
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>();
    QCOMPARE(modeLines(boxes.at(0)),
             QStringList({"Use in mode: Music", "Use in mode: Movie", "Use in mode: Game"}));
    QVERIFY(modeLines(boxes.at(1)).isEmpty());
    QCOMPARE(modeLines(boxes.at(2)), QStringList({"Use in mode: Music"}));
}

void OfflineSettingTest::tipsShownAsPlainText()
{
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>();
    const auto tipOf = [](QGroupBox* box) -> QLabel* {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->styleSheet() == QLatin1String("background-color: red"))
                return label;
        }
        return nullptr;
    };
    QCOMPARE(tipOf(boxes.at(0))->text(), QStringLiteral("main EQ"));
    QCOMPARE(tipOf(boxes.at(1)), nullptr);
    QLabel* html = tipOf(boxes.at(2));
    QCOMPARE(html->textFormat(), Qt::PlainText);
    QCOMPARE(html->text(), QStringLiteral("<b>bold</b>"));
}

void OfflineSettingTest::cancelLeavesObjectUntouched()
{
    const QJsonObject original = chipData();
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(original);
    dialog.buildBoxes();
    dialog.countBox(0)->setValue(3);
    dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.chipConfig(), original);
}

void OfflineSettingTest::otherKeysSurviveAccept()
{
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(chipData());
    dialog.buildBoxes();
    dialog.accept();
    const QJsonObject data = dialog.chipConfig();
    QCOMPARE(data.value(QStringLiteral("sdk")).toString(), QStringLiteral("ZQ21N"));
    QCOMPARE(data.value(QStringLiteral("modes")), chipData().value(QStringLiteral("modes")));
    const QJsonObject first = data.value(QStringLiteral("eq_groups")).toArray().at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toInt(), 8193);
    QCOMPARE(first.value(QStringLiteral("tips")).toString(), QStringLiteral("main EQ"));
}

void OfflineSettingTest::dialogFitsTheScreen_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("two groups") << 2 << false;
    QTest::newRow("twenty-four groups") << 24 << true;
}

void OfflineSettingTest::dialogFitsTheScreen()
{
    QFETCH(int, groups);
    QFETCH(bool, scrolls);
    const QRect screen(0, 0, 1600, 1000);
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(manyGroups(groups));
    dialog.buildBoxes();
    auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QVERIFY(area);
    // Shown whole, the boxes would (or would not) be taller than the screen.
    QCOMPARE(area->widget()->sizeHint().height() > screen.height(), scrolls);
    dialog.fitTo(screen);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(dialog.height() <= screen.height(), qPrintable(QString::number(dialog.height())));
    for (const char* name : {"btnOK", "btnCancel"}) {
        auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY2(dialog.rect().contains(rectIn(button, &dialog)), name);
    }
    // Every box is in reach: at once when they fit, else by scrolling.
    QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
    QSpinBox* last = dialog.countBox(groups - 1);
    QVERIFY(last);
    area->ensureWidgetVisible(last);
    QVERIFY(area->viewport()->rect().contains(rectIn(last, area->viewport())));
    // Without scrolling, the dialog is as tall as its boxes need.
    if (!scrolls)
        QVERIFY(area->viewport()->height() >= area->widget()->sizeHint().height());
}

QTEST_MAIN(OfflineSettingTest)
#include "tst_offlinesetting.moc"
