/*
 * Links a value and its view by pointers in both directions and keeps a weak list of the row's
 * extra widgets.
 */
#include "values/ValueView.h"

#include "values/Value.h"

#include <QWidget>

ValueView::ValueView(int kind, Value* value) : m_kind(kind), m_value(value)
{
    if (m_value)
        m_value->setView(this);
}

ValueView::~ValueView() = default;

void ValueView::unbind()
{
    // Only a link that still names this view is cleared, so another view since bound to the value
    // keeps its own.
    if (m_value && m_value->view() == this)
        m_value->setView(nullptr);
    m_value = nullptr;
}

void ValueView::addCompanion(QWidget* widget)
{
    if (widget)
        m_companions.emplace_back(widget);
}

std::vector<QWidget*> ValueView::companions() const
{
    std::vector<QWidget*> out;
    for (const QPointer<QWidget>& w : m_companions) {
        if (w)
            out.push_back(w.data());
    }
    return out;
}
