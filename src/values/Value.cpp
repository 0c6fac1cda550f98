/*
 * Carries a value's changes outward: the view is refreshed first, then the group and the change
 * listeners are told, while user edits go to a separate set of listeners.
 */
#include "values/Value.h"

#include "values/ListenerCalls.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"

#include <QWidget>

Value::~Value() = default;

int Value::addListener(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners[id] = std::move(listener);
    return id;
}

void Value::removeListener(int id)
{
    m_listeners.erase(id);
}

int Value::addEditListener(Listener listener)
{
    const int id = m_nextListenerId++;
    m_editListeners[id] = std::move(listener);
    return id;
}

void Value::removeEditListener(int id)
{
    m_editListeners.erase(id);
}

void Value::notifyChanged()
{
    updateView();
    // Muting keeps the group out too, so its cached image is not marked stale; code that mutes
    // must call toBytes() before it relies on bytes().
    if (m_notifyMuted)
        return;
    // The group goes first, so a change listener that reads bytes() gets the new image.
    if (m_group)
        m_group->onValueChanged(this);
    callListenersInIdOrder(m_listeners, this);
}

void Value::notifyEdited()
{
    if (m_editNotifyMuted)
        return;
    callListenersInIdOrder(m_editListeners, this);
}

void Value::updateView()
{
    if (m_view && !m_updatingFromView)
        m_view->updateFromValue();
}

Value* Value::appendTo(ValueGroup* group, int byteSize)
{
    if (group)
        group->addValue(this, byteSize);
    return this;
}

void resetValueUnlessDisabled(Value* value)
{
    if (!value || value->followsAnother() || value->heldFromReset())
        return;
    // A value that has no view or widget yet is still reset.
    if (ValueView* view = value->view()) {
        QWidget* widget = view->widget();
        if (widget && widget->testAttribute(Qt::WA_Disabled))
            return;
    }
    value->reset();
}
