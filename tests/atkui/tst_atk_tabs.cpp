/*
 * Builds a CheckableTabWidget, adds and removes tabs, and checks that box i keeps belonging to tab
 * i. The tab count, the box list and the buttons the tab bar shows are compared after the changes.
 * Each test makes its own widget, so they share no state.
 */
#include "atkui/CheckableTabWidget.h"

#include <QCheckBox>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

class TestAtkTabs : public QObject
{
    Q_OBJECT
private slots:
    void eachTabCarriesACheckedBox()
    {
        CheckableTabWidget tabs;
        QVERIFY(!tabs.isTabChecked(0));
        QCOMPARE(tabs.addTab(new QWidget, "A"), 0);
        QCOMPARE(tabs.addTab(new QWidget, "B"), 1);
        QCOMPARE(tabs.addTab(new QWidget, "C"), 2);
        QCOMPARE(int(tabs.checkBoxes().size()), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(tabs.isTabChecked(i));
            // Compares pointers: the listed box must be the very widget shown on the tab.
            QCOMPARE(tabs.tabBar()->tabButton(i, QTabBar::LeftSide), tabs.checkBoxes()[size_t(i)]);
        }
        QVERIFY(!tabs.isTabChecked(-1));
        QVERIFY(!tabs.isTabChecked(3));
        tabs.checkBoxes()[0]->setChecked(false);
        QVERIFY(!tabs.isTabChecked(0));
    }

    void removingATabKeepsTheBoxesInStep()
    {
        CheckableTabWidget tabs;
        for (const char* name : {"A", "B", "C"})
            tabs.addTab(new QWidget, name);
        // Unchecking B tells the boxes apart: once A is gone, index 0 must read unchecked and
        // index 1 checked, and a stale list would give the reverse.
        tabs.checkBoxes()[1]->setChecked(false);
        QPointer<QCheckBox> gone = tabs.checkBoxes()[0];
        tabs.removeTab(0);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(int(tabs.checkBoxes().size()), 2);
        QCOMPARE(tabs.tabText(0), QString("B"));
        QVERIFY(!tabs.isTabChecked(0));
        QVERIFY(tabs.isTabChecked(1));
        QCOMPARE(tabs.tabBar()->tabButton(0, QTabBar::LeftSide), tabs.checkBoxes()[0]);
        QVERIFY(!tabs.isTabChecked(2));
        // Deferred deletion waits for event processing, so it is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull()); // the tab bar disposed of it
        tabs.removeTab(5); // out of range: nothing
        QCOMPARE(int(tabs.checkBoxes().size()), 2);
        tabs.removeTab(1);
        tabs.removeTab(0);
        QVERIFY(tabs.checkBoxes().empty());
        QVERIFY(!tabs.isTabChecked(0));
    }
};

QTEST_MAIN(TestAtkTabs)
#include "tst_atk_tabs.moc"
