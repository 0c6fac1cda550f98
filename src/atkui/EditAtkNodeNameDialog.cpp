/*
 * Carries a text into an editor and back out, changing no node itself.
 */
#include "atkui/EditAtkNodeNameDialog.h"

#include "ui_EditAtkNodeNameDialog.h"

EditAtkNodeNameDialog::EditAtkNodeNameDialog(const QString& text, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EditAtkNodeNameDialog>())
{
    ui->setupUi(this);
    // Set as plain text, so something like "<b>" stays literal instead of becoming formatting.
    ui->editReadme->setPlainText(text);
}

QString EditAtkNodeNameDialog::readme() const
{
    return ui->editReadme->toPlainText();
}

EditAtkNodeNameDialog::~EditAtkNodeNameDialog() = default;

void EditAtkNodeNameDialog::on_btnOK_clicked()
{
    accept();
}

void EditAtkNodeNameDialog::on_btnCancel_clicked()
{
    reject();
}
