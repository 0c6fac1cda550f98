#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class EditAtkNodeGroupDialog;
}

// Edits a node's parameter group id (shown in hexadecimal).
class EditAtkNodeGroupDialog : public QDialog
{
    Q_OBJECT
public:
    EditAtkNodeGroupDialog(int groupId, QWidget* parent);
    ~EditAtkNodeGroupDialog() override;

    int groupId() const;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::EditAtkNodeGroupDialog> ui;
};
