/*
 * Puts a group id into a form's box and gives back the edited value; the caller applies it after
 * acceptance.
 */
#include "atkui/EditAtkNodeGroupDialog.h"

#include "ui_EditAtkNodeGroupDialog.h"

EditAtkNodeGroupDialog::EditAtkNodeGroupDialog(int groupId, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EditAtkNodeGroupDialog>())
{
    ui->setupUi(this);
    ui->boxGroupId->setValue(groupId);
}

int EditAtkNodeGroupDialog::groupId() const
{
    return ui->boxGroupId->value();
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
EditAtkNodeGroupDialog::~EditAtkNodeGroupDialog() = default;

void EditAtkNodeGroupDialog::on_btnOK_clicked()
{
    accept();
}

void EditAtkNodeGroupDialog::on_btnCancel_clicked()
{
    reject();
}
