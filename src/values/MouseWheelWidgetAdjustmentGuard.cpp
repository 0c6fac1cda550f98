/*
 * An event filter that stops wheel events before the widget handles them.
 */
#include "values/MouseWheelWidgetAdjustmentGuard.h"

#include <QEvent>
#include <QWidget>

MouseWheelWidgetAdjustmentGuard::MouseWheelWidgetAdjustmentGuard(QObject* parent) : QObject(parent) {}

void MouseWheelWidgetAdjustmentGuard::install(QWidget* widget)
{
    widget->installEventFilter(new MouseWheelWidgetAdjustmentGuard(widget));
}

bool MouseWheelWidgetAdjustmentGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Returning true alone would leave the event accepted, and Qt would not offer it to the
        // parent.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
