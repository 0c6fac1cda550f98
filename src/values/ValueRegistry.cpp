#include "values/ValueRegistry.h"

#include "eq/EQPointSet.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>

ValueRegistry::~ValueRegistry()
{
    m_completePanels = nullptr;
    m_eqViewMakers.clear();
    // Panels that no page took have no parent to delete them: a widget of their own
    // takes them down, as a page would, before the values they show. (Widgets exist
    // only with the application object.)
    if (m_panelLayout && !m_panelLayout->parent() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QWidget holder;
        holder.setLayout(m_panelLayout);
    }
    m_panelLayout = nullptr;
    // The charts and columns reach the EQ point models; they go before anything else.
    // A widget that a parent already deleted is skipped.
    for (EqViews& pair : m_eqViews) {
        delete pair.first.data();
        delete pair.second.data();
    }
    m_eqViews.clear();
}

QVBoxLayout* ValueRegistry::panelLayout(QWidget* host)
{
    if (m_completePanels) {
        // Cleared first: the completion may ask for the layout itself.
        const std::function<void(QWidget*)> complete = std::move(m_completePanels);
        m_completePanels = nullptr;
        complete(host);
    }
    return m_panelLayout.data();
}

void ValueRegistry::setPanelLayout(QVBoxLayout* layout)
{
    m_panelLayout = layout;
}

void ValueRegistry::addValue(std::shared_ptr<Value> value)
{
    if (value)
        m_values.push_back(std::move(value));
}

void ValueRegistry::addView(std::shared_ptr<ValueView> view)
{
    if (view)
        m_views.push_back(std::move(view));
}

void ValueRegistry::addGroup(std::shared_ptr<ValueGroup> group)
{
    if (group)
        m_groups.push_back(std::move(group));
}

void ValueRegistry::addEqViews(QWidget* curve, QWidget* info)
{
    m_eqViews.emplace_back(QPointer<QWidget>(curve), QPointer<QWidget>(info));
}

void ValueRegistry::addEqPoints(std::shared_ptr<EQPointSet> points)
{
    if (points)
        m_eqPoints.push_back(std::move(points));
}

void ValueRegistry::addEqViewMaker(std::function<void()> make)
{
    if (make)
        m_eqViewMakers.push_back(std::move(make));
}

void ValueRegistry::makeEqViews()
{
    // Taken first: a maker registers its views while this runs.
    const std::vector<std::function<void()>> makers = m_eqViewMakers;
    for (const std::function<void()>& make : makers)
        make();
}

ValueGroup* ValueRegistry::findGroup(int id) const
{
    for (const auto& g : m_groups) {
        if (g->id() == id)
            return g.get();
    }
    return nullptr;
}

void ValueRegistry::removeGroup(ValueGroup* group)
{
    auto groupIt = std::find_if(m_groups.begin(), m_groups.end(),
                                [group](const std::shared_ptr<ValueGroup>& g) { return g.get() == group; });
    if (!group || groupIt == m_groups.end())
        return;
    // Keep the group alive until its values are gone, whatever holds it.
    const std::shared_ptr<ValueGroup> keep = *groupIt;
    const std::vector<Value*> removed = group->values();

    // Views first: a view of a destroyed value left registered would reach freed memory.
    std::vector<std::shared_ptr<ValueView>> droppedViews;
    for (auto it = m_views.begin(); it != m_views.end();) {
        Value* v = (*it)->value();
        if (v && std::find(removed.begin(), removed.end(), v) != removed.end()) {
            (*it)->unbind();
            droppedViews.push_back(std::move(*it));
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    droppedViews.clear();

    // A group's values were registered together: while they still stand in one run,
    // they leave in one erase (one by one, a graph of hundreds of groups took quadratic
    // time to clear).
    const auto run = std::search(m_values.begin(), m_values.end(), removed.begin(), removed.end(),
                                 [](const std::shared_ptr<Value>& p, Value* v) { return p.get() == v; });
    if (!removed.empty() && run != m_values.end()) {
        for (Value* v : removed) {
            if (v->group() == group)
                v->setGroup(nullptr);
        }
        m_values.erase(run, run + std::ptrdiff_t(removed.size()));
    } else {
        for (Value* v : removed) {
            auto it = std::find_if(m_values.begin(), m_values.end(),
                                   [v](const std::shared_ptr<Value>& p) { return p.get() == v; });
            if (it == m_values.end())
                continue;
            if (v->group() == group)
                v->setGroup(nullptr);
            m_values.erase(it);
        }
    }
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), keep));
}

void ValueRegistry::copyValuesFrom(const ValueRegistry& source)
{
    if (&source == this)
        return;
    const std::vector<std::shared_ptr<ValueGroup>> groups = m_groups;
    for (const auto& g : groups) {
        ValueGroup* partner = source.findGroup(g->id());
        if (partner)
            g->fromBytes(partner->toBytes());
    }
}

void ValueRegistry::resetAll()
{
    const std::vector<std::shared_ptr<ValueGroup>> groups = m_groups;
    for (const auto& g : groups)
        g->resetToDefaults();
}
