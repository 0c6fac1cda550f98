#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class EQPointSet;
class ModeContext;
class QVBoxLayout;
class Value;
class ValueGroup;
class ValueView;

// Owner of everything that makes up one mode's parameters: its values, views and
// groups (shared ownership), the EQ curves' points and models, and the EQ curve charts
// with their point-editor columns.
// Everyone else holds raw pointers; destroying the registry destroys them all.
class ValueRegistry
{
public:
    // A curve chart and its point-editor column; deleted with the registry, chart first.
    using EqViews = std::pair<QPointer<QWidget>, QPointer<QWidget>>;

    explicit ValueRegistry(ModeContext* owner = nullptr) : m_owner(owner) {}
    ValueRegistry(const ValueRegistry&) = delete;
    ValueRegistry& operator=(const ValueRegistry&) = delete;
    ~ValueRegistry();

    ModeContext* owner() const { return m_owner; }

    // Called by the factories only.
    void addValue(std::shared_ptr<Value> value);
    void addView(std::shared_ptr<ValueView> view);
    void addGroup(std::shared_ptr<ValueGroup> group);
    // Takes ownership of both widgets (either may be null); they are made without parent.
    void addEqViews(QWidget* curve, QWidget* info);
    // Keeps the points of an EQ curve until the registry goes, after its values.
    void addEqPoints(std::shared_ptr<EQPointSet> points);
    // What makes an EQ curve's chart and columns (registered with addEqViews) when its
    // editor first opens; the maker must do nothing when run again.
    void addEqViewMaker(std::function<void()> make);
    // Makes every EQ chart not made yet, as if each editor had been opened.
    void makeEqViews();

    const std::vector<std::shared_ptr<Value>>& values() const { return m_values; }
    const std::vector<std::shared_ptr<ValueView>>& views() const { return m_views; }
    const std::vector<std::shared_ptr<ValueGroup>>& groups() const { return m_groups; }
    // The charts made so far (see makeEqViews).
    const std::vector<EqViews>& eqViews() const { return m_eqViews; }
    const std::vector<std::shared_ptr<EQPointSet>>& eqPoints() const { return m_eqPoints; }

    // The first group with that id, in creation order, or null.
    ValueGroup* findGroup(int id) const;
    // Takes the group, its values and the views of those values out of the registry;
    // the views are unbound first, so nothing is left that reaches a destroyed value.
    // A group of another registry is ignored.
    void removeGroup(ValueGroup* group);
    // For each group, the first group of source with the same id gives its image.
    void copyValuesFrom(const ValueRegistry& source);
    void resetAll();

    // The layout of the mode's effect panels; not owned once it is installed. One
    // that nothing took (a mode dropped before it was shown) goes with the registry,
    // panels and all. Panels made only when they are needed are made by the first call,
    // in host's layout when a host is given (one that has none).
    QVBoxLayout* panelLayout(QWidget* host = nullptr);
    void setPanelLayout(QVBoxLayout* layout);
    // What completes the panel layout, run once by the first panelLayout() with its host.
    void setPanelCompletion(std::function<void(QWidget* host)> complete) { m_completePanels = std::move(complete); }
    bool panelsComplete() const { return !m_completePanels; }

private:
    ModeContext* m_owner = nullptr;
    // Destroyed in reverse order: groups, then views, then values (which unbind from
    // their models), then the EQ points and models.
    std::vector<std::shared_ptr<EQPointSet>> m_eqPoints;
    std::vector<std::shared_ptr<Value>> m_values;
    std::vector<std::shared_ptr<ValueView>> m_views;
    std::vector<std::shared_ptr<ValueGroup>> m_groups;
    std::vector<EqViews> m_eqViews;
    std::vector<std::function<void()>> m_eqViewMakers;
    // Watched: a page that got the layout without taking it may delete it first.
    QPointer<QVBoxLayout> m_panelLayout;
    std::function<void(QWidget* host)> m_completePanels;
};
