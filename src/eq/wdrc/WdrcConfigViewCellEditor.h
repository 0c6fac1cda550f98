#pragma once

#include <QStyledItemDelegate>

namespace ui {

class WdrcConfigView;

// The segment table's editors: threshold and gain spin boxes, and a line editor for
// the ratio. Each change goes straight to the owner's points.
class WdrcConfigViewCellEditor : public QStyledItemDelegate
{
public:
    explicit WdrcConfigViewCellEditor(WdrcConfigView* owner);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

    // True only while the owner refreshes the table for a closing editor.
    bool closing = false;

private:
    WdrcConfigView* m_owner = nullptr;
};

} // namespace ui
