/*
 * Clears or sets Qt::ItemIsEnabled on the rows of a combo box, or tests it, after casting the
 * box's model to QStandardItemModel; a null box and another kind of model both fail that cast step
 * and take the same early return.
 */
#include "widgets/ComboItems.h"

#include <QComboBox>
#include <QStandardItemModel>

namespace {

QStandardItemModel* standardModel(QComboBox* box)
{
    return box ? qobject_cast<QStandardItemModel*>(box->model()) : nullptr;
}

} // namespace

int disableComboItems(QComboBox* box, const QStringList& texts)
{
    QStandardItemModel* model = standardModel(box);
    if (!model)
        return 0;
    int found = 0;
    for (const QString& text : texts) {
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem* item = model->item(row);
            if (item && item->text() == text) {
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
                ++found;
                // Stopping at the first match leaves a later row with the same text as it was. A
                // text given twice matches the same row twice, so found becomes 2.
                break;
            }
        }
    }
    return found;
}

int enableAllComboItems(QComboBox* box)
{
    QStandardItemModel* model = standardModel(box);
    if (!model)
        return 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (QStandardItem* item = model->item(row))
            item->setFlags(item->flags() | Qt::ItemIsEnabled);
    }
    return model->rowCount();
}

bool allComboItemsEnabled(QComboBox* box)
{
    QStandardItemModel* model = standardModel(box);
    if (!model)
        return true;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        if (item && !(item->flags() & Qt::ItemIsEnabled))
            return false;
    }
    return true;
}
