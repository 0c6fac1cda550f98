/*
 * Offers a name and number for editing and returns both; it accepts an empty name and does not
 * compare the number with other modes.
 */
#include "atkui/EnterModeNameDialog.h"

#include "ui_EnterModeNameDialog.h"

EnterModeNameDialog::EnterModeNameDialog(const QString& name, int sequenceNumber, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EnterModeNameDialog>())
{
    ui->setupUi(this);
    // Must follow setupUi, which creates the box.
    ui->boxModeSeq->setValue(sequenceNumber);
    ui->editModeName->setText(name);
}

QString EnterModeNameDialog::modeName() const
{
    return ui->editModeName->text();
}

int EnterModeNameDialog::modeSeqNum() const
{
    return ui->boxModeSeq->value();
}

EnterModeNameDialog::~EnterModeNameDialog() = default;

void EnterModeNameDialog::on_btnOK_clicked()
{
    accept();
}

void EnterModeNameDialog::on_btnCancel_clicked()
{
    reject();
}
