#include "values/LayoutTree.h"

#include <QLayout>
#include <QWidget>

void deleteLayoutTree(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout()) {
            // The item is the layout itself; the recursion deletes it.
            deleteLayoutTree(child);
            continue;
        }
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    delete layout;
}
