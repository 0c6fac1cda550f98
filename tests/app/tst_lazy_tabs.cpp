/*
 * Checks a tab widget that puts a placeholder in each tab and runs the tab's builder only when the
 * page is first needed. A small fixture counts builder runs and names the pages, so every case can
 * tell a placeholder from a real page and one run from two. Signal spies are attached after the
 * tabs are added, so they see only what the step under test causes. The swap of placeholder for
 * page must keep the title, tip, enabled state and current tab.
 */
#include "widgets/LazyTabWidget.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

namespace {

// Three tabs whose builders count their runs; tab 1 starts disabled, tab 2 has a tip.
struct Tabs
{
    Tabs()
    {
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value, as each builder runs long after the loop has ended.
            // The captured this ties the builders to this very object, whose runs they count.
            tabs.addLazyTab(QStringLiteral("Tab %1").arg(i), [this, i] {
                ++runs[i];
                auto* page = new QLabel(QStringLiteral("page %1").arg(i));
                page->setObjectName(QStringLiteral("page%1").arg(i));
                return page;
            });
        }
        tabs.setTabEnabled(1, false);
        tabs.setTabToolTip(2, QStringLiteral("tip"));
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < tabs.count(); ++i)
            out << tabs.tabText(i);
        return out;
    }
    // "?" stands for a tab without a widget, so a comparison fails with a readable text instead of
    // a crash.
    QString pageName(int i) const { return tabs.widget(i) ? tabs.widget(i)->objectName() : QStringLiteral("?"); }

    LazyTabWidget tabs;
    int runs[3] = {0, 0, 0};
};

const QStringList kTitles{QStringLiteral("Tab 0"), QStringLiteral("Tab 1"), QStringLiteral("Tab 2")};

} // namespace

class TestLazyTabs : public QObject
{
    Q_OBJECT
private slots:
    void addingMakesNoPage()
    {
        Tabs t;
        QCOMPARE(t.tabs.count(), 3);
        QCOMPARE(t.titles(), kTitles);
        // Tab 0 is current from the start and still has no page: being current through adding
        // alone does not run a builder.
        QCOMPARE(t.tabs.currentIndex(), 0);
        QCOMPARE(t.tabs.madePageCount(), 0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(t.runs[i], 0);
            QVERIFY(!t.tabs.isPageMade(i));
            QVERIFY(t.tabs.widget(i)); // a placeholder
        }
    }

    void pageMadeOnceWhenFirstCurrentOrAsked_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("how");
        QTest::newRow("enabled tab made current") << 2 << "current";
        QTest::newRow("enabled tab picked on the bar") << 2 << "bar";
        QTest::newRow("enabled tab asked for") << 2 << "ensure";
        QTest::newRow("disabled tab made current") << 1 << "current";
        QTest::newRow("disabled tab asked for") << 1 << "ensure";
        QTest::newRow("first tab asked for") << 0 << "ensure";
    }
    void pageMadeOnceWhenFirstCurrentOrAsked()
    {
        QFETCH(int, tab);
        QFETCH(QString, how);
        Tabs t;
        QSignalSpy made(&t.tabs, &LazyTabWidget::pageMade);
        QSignalSpy current(&t.tabs, &QTabWidget::currentChanged);
        // A guarded pointer that turns null when the placeholder is deleted. No events are
        // processed before it is checked, so the swap has to delete the old widget at once.
        QPointer<QWidget> placeholder = t.tabs.widget(tab);
        if (how == "current")
            t.tabs.setCurrentIndex(tab);
        else if (how == "bar")
            t.tabs.tabBar()->setCurrentIndex(tab);
        else
            QCOMPARE(t.tabs.ensurePage(tab)->objectName(), QStringLiteral("page%1").arg(tab));
        // Asking for a page must not move the user: after "ensure" tab 0 stays current, even when
        // the page made belongs to tab 2.
        const int shown = how == "ensure" ? 0 : tab;

        QCOMPARE(t.runs[tab], 1);
        QCOMPARE(t.tabs.madePageCount(), 1);
        QVERIFY(t.tabs.isPageMade(tab));
        QCOMPARE(t.pageName(tab), QStringLiteral("page%1").arg(tab));
        QVERIFY(!placeholder);
        QCOMPARE(made.count(), 1);
        QCOMPARE(made.first().at(0).toInt(), tab);
        // The swap is not seen as a change of tab; the move itself is seen once.
        QCOMPARE(current.count(), shown == 0 ? 0 : 1);
        if (shown != 0)
            QCOMPARE(current.first().at(0).toInt(), tab);
        QCOMPARE(t.tabs.currentIndex(), shown);
        QCOMPARE(t.tabs.currentWidget(), t.tabs.widget(shown));
        QCOMPARE(t.titles(), kTitles);
        QCOMPARE(t.tabs.isTabEnabled(0), true);
        QCOMPARE(t.tabs.isTabEnabled(1), false);
        QCOMPARE(t.tabs.isTabEnabled(2), true);
        QCOMPARE(t.tabs.tabToolTip(2), QStringLiteral("tip"));

        // Made once: back and forth and asking again run nothing.
        t.tabs.setCurrentIndex(tab == 2 ? 1 : 2);
        // The way out and back depends on the tab: 2 goes by 1, the others by 2. That makes the
        // other tab's page too, so only this tab's run count is compared.
        t.tabs.setCurrentIndex(tab);
        QCOMPARE(t.tabs.ensurePage(tab), t.tabs.widget(tab));
        QCOMPARE(t.runs[tab], 1);
        QCOMPARE(t.pageName(tab), QStringLiteral("page%1").arg(tab));
    }

    void allPagesMadeKeepTheCurrentTab()
    {
        Tabs t;
        // Done before the spies exist, so neither this move nor the making of page 2 is counted.
        t.tabs.setCurrentIndex(2);
        QSignalSpy current(&t.tabs, &QTabWidget::currentChanged);
        QSignalSpy made(&t.tabs, &LazyTabWidget::pageMade);
        t.tabs.ensureAllPages();
        QCOMPARE(made.count(), 2); // tab 2 was made when it became current
        QCOMPARE(current.count(), 0);
        QCOMPARE(t.tabs.currentIndex(), 2);
        QCOMPARE(t.tabs.madePageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(t.runs[i], 1);
            QCOMPARE(t.pageName(i), QStringLiteral("page%1").arg(i));
        }
        QCOMPARE(t.titles(), kTitles);
        QVERIFY(!t.tabs.isTabEnabled(1));
        // A second call finds every page made, so the count of signals stays at 2.
        t.tabs.ensureAllPages();
        QCOMPARE(made.count(), 2);
    }

    void badIndexesMakeNothing()
    {
        Tabs t;
        // With three tabs the valid indexes are 0 to 2, so -1 and 3 are the nearest ones outside;
        // both give null and run no builder.
        QVERIFY(!t.tabs.ensurePage(-1));
        QVERIFY(!t.tabs.ensurePage(3));
        QCOMPARE(t.tabs.madePageCount(), 0);
        LazyTabWidget empty;
        // A widget without tabs has no current page to make, so null is the right answer here too.
        QVERIFY(!empty.ensureCurrentPage());
        empty.ensureAllPages();
        QCOMPARE(empty.count(), 0);
    }

    void aBuilderGivingNothingLeavesAnEmptyPage()
    {
        LazyTabWidget tabs;
        // The cast gives the lambda the return type QWidget* while it returns null.
        tabs.addLazyTab(QStringLiteral("A"), [] { return static_cast<QWidget*>(nullptr); });
        QWidget* page = tabs.ensurePage(0);
        QVERIFY(page);
        QCOMPARE(tabs.widget(0), page);
        // A null result still counts as made: the caller gets a usable page, the one now in the
        // tab, and never has to handle null for a valid index.
        QVERIFY(tabs.isPageMade(0));
        QCOMPARE(tabs.tabText(0), QStringLiteral("A"));
    }
};

QTEST_MAIN(TestLazyTabs)
#include "tst_lazy_tabs.moc"
