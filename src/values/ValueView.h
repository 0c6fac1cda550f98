#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;
class Value;

// Binds one value to the widget that edits it, both ways. Owned by the mode's
// ValueRegistry; has no parent object. Constructing a view binds the value to it.
// The destructor touches neither the widgets nor the value.
class ValueView : public QObject
{
    Q_OBJECT
public:
    enum Kind { IntKind = 0, CheckBoxKind = 1, DoubleKind = 2, ComboBoxKind = 3 };

    ValueView(int kind, Value* value);
    ~ValueView() override;

    int kind() const { return m_kind; }
    // Null once the value has been unbound (its group was removed from the registry).
    Value* value() const { return m_value; }

    // The top widget of the view.
    virtual QWidget* widget() const = 0;
    // Shows the value in the widgets with their signals blocked.
    virtual void updateFromValue() = 0;

    // Forgets the value, which is about to be destroyed; the value forgets the view.
    void unbind();

    // Widgets of the view's row (its label) that are shown and hidden with it; not owned.
    void addCompanion(QWidget* widget);
    std::vector<QWidget*> companions() const;

private:
    int m_kind = 0;
    Value* m_value = nullptr;
    std::vector<QPointer<QWidget>> m_companions;
};
