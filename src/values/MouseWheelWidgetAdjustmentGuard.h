#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel away from a setting widget: the wheel event is marked
// ignored and filtered out, so Qt hands it on to the parents and the page that
// holds the panel scrolls instead of the setting under the pointer changing.
class MouseWheelWidgetAdjustmentGuard : public QObject
{
    Q_OBJECT
public:
    // Parented to the guarded widget and installed on it.
    static void install(QWidget* widget);

    explicit MouseWheelWidgetAdjustmentGuard(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
