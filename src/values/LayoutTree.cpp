/*
 * Takes a layout apart depth first, passing the widgets to a callback. Each item is detached
 * before it is deleted, so the parent never refers to a dead one.
 */
#include "values/LayoutTree.h"

#include <QLayout>
#include <QWidget>

void takeLayoutTree(QLayout* layout, const std::function<void(QWidget*)>& dispose)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout()) {
            // The item is the layout itself; the recursion deletes it.
            takeLayoutTree(child, dispose);
            continue;
        }
        if (QWidget* widget = item->widget()) {
            widget->hide();
            dispose(widget);
        }
        // Deletes the wrapper or spacer only; a QWidgetItem does not own its widget.
        delete item;
    }
    delete layout;
}

void deleteLayoutTree(QLayout* layout)
{
    takeLayoutTree(layout, [](QWidget* widget) { widget->deleteLater(); });
}
