/*
 * Adds tabs that hold an empty widget and swaps in the real page when it is needed. m_builders
 * runs parallel to the tab indexes: a slot with a builder means the page is still to be made, an
 * empty one that it is made. A tab change reaches ensurePage() through onCurrentChanged(), unless
 * m_quiet is set.
 */
#include "widgets/LazyTabWidget.h"

#include <QSignalBlocker>

LazyTabWidget::LazyTabWidget(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, &LazyTabWidget::onCurrentChanged);
}

int LazyTabWidget::addLazyTab(const QString& title, PageBuilder build)
{
    m_quiet = true;
    const int index = addTab(new QWidget, title);
    m_quiet = false;
    // Tabs added by plain addTab() get an empty slot here, which isPageMade() reads as made.
    m_builders.resize(size_t(count()));
    m_builders[size_t(index)] = std::move(build);
    return index;
}

bool LazyTabWidget::isPageMade(int i) const
{
    return i >= 0 && i < count() && (size_t(i) >= m_builders.size() || !m_builders[size_t(i)]);
}

int LazyTabWidget::madePageCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += isPageMade(i) ? 1 : 0;
    return n;
}

QWidget* LazyTabWidget::ensurePage(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    if (isPageMade(i))
        return widget(i);
    // Taken first: a builder that reaches back here finds the page made.
    const PageBuilder build = std::move(m_builders[size_t(i)]);
    m_builders[size_t(i)] = nullptr;
    QWidget* page = build ? build() : nullptr;
    if (!page)
        page = new QWidget;

    // Swapping the page moves the current tab for a moment; nobody outside is told.
    const int current = currentIndex();
    const bool enabled = isTabEnabled(i);
    const QString title = tabText(i);
    const QString tip = tabToolTip(i);
    QWidget* placeholder = widget(i);
    {
        const QSignalBlocker quiet(this);
        m_quiet = true;
        removeTab(i);
        insertTab(i, page, title);
        setTabToolTip(i, tip);
        setTabEnabled(i, enabled);
        setCurrentIndex(current);
        m_quiet = false;
    }
    // removeTab() takes the widget out without deleting it, so the placeholder is freed by hand.
    delete placeholder;
    emit pageMade(i, page);
    return page;
}

QWidget* LazyTabWidget::ensureCurrentPage()
{
    return ensurePage(currentIndex());
}

void LazyTabWidget::ensureAllPages()
{
    for (int i = 0; i < count(); ++i)
        ensurePage(i);
}

void LazyTabWidget::onCurrentChanged(int index)
{
    if (!m_quiet)
        ensurePage(index);
}
