#pragma once

#include <QTabWidget>

#include <functional>
#include <vector>

// A tab widget whose pages are made when their tab first becomes current (or when
// asked), so that a panel with many tabs costs only the tabs the user opens. Until
// then a tab holds an empty placeholder with the same title and enabled state.
class LazyTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*()>;

    explicit LazyTabWidget(QWidget* parent = nullptr);

    // Adding a tab makes no page, not even for the first tab, which Qt makes current.
    int addLazyTab(const QString& title, PageBuilder build);

    // Makes the page of tab i now if it is not made yet; the page (null for a bad index).
    QWidget* ensurePage(int i);
    QWidget* ensureCurrentPage();
    void ensureAllPages();
    bool isPageMade(int i) const;
    int madePageCount() const;

signals:
    // A page took the place of its placeholder; the tab widget may have grown.
    void pageMade(int index, QWidget* page);

private:
    void onCurrentChanged(int index);

    std::vector<PageBuilder> m_builders; // emptied once run
    bool m_quiet = false;                // while tabs are added or swapped
};
