/*
 * A dialog that edits a group's cases in place and reports the picked one through selectedName(),
 * to be read after it was accepted.
 */
#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class ValueGroup;
class ValueGroupSnapshot;

// The case list of one group: remove and rename cases; a double-click picks one
// (selectedName) and accepts.
class EditValueGroupSnapSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    EditValueGroupSnapSelectionDialog(ValueGroup* group, ValueGroupSnapshot* snapshot, QWidget* parent);

    const QString& selectedName() const { return m_selectedName; }
    QListWidget* listWidget() const { return m_listWidget; }
    QPushButton* removeButton() const { return m_btnRemove; }
    QPushButton* renameButton() const { return m_btnRename; }
    QPushButton* closeButton() const { return m_btnClose; }

public slots:
    void on_btnRemove_clicked();
    void on_btnRename_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_btnClose_clicked();

private:
    // Neither the group nor the snapshot is owned. Without a group the list is empty and nothing
    // can be removed or renamed; without a snapshot only its entries are skipped.
    ValueGroup* m_group = nullptr;
    ValueGroupSnapshot* m_snapshot = nullptr;
    // Stays empty unless a row is double-clicked.
    QString m_selectedName;
    QListWidget* m_listWidget = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnRename = nullptr;
    QPushButton* m_btnClose = nullptr;
};
