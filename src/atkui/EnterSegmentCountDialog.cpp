/*
 * Lets the user pick a count within a range, with an extra tick box where the caller offers it;
 * the caller reads the result after the dialog has been accepted.
 */
#include "atkui/EnterSegmentCountDialog.h"

#include "ui_EnterSegmentCountDialog.h"

EnterSegmentCountDialog::EnterSegmentCountDialog(int defaultCount, int min, int max, QWidget* parent,
                                                 bool offerHighLowPass)
    : QDialog(parent), ui(std::make_unique<Ui::EnterSegmentCountDialog>())
{
    ui->setupUi(this);
    ui->boxSegCount->setRange(min, max);
    ui->boxSegCount->setValue(defaultCount);
    ui->highLowPassEnabled->setVisible(offerHighLowPass);
    m_offered = offerHighLowPass;
}

int EnterSegmentCountDialog::segmentCount() const
{
    // With 8 in the box and the pass box ticked the result is 10, so max bounds the box's value,
    // not the result.
    return ui->boxSegCount->value() + (isHighLowPassEnabled() ? 2 : 0);
}

bool EnterSegmentCountDialog::isHighLowPassEnabled() const
{
    // Not isVisible(): the dialog may never have been shown.
    return m_offered && ui->highLowPassEnabled->isChecked();
}

EnterSegmentCountDialog::~EnterSegmentCountDialog() = default;

void EnterSegmentCountDialog::on_btnOK_clicked()
{
    accept();
}

void EnterSegmentCountDialog::on_btnCancel_clicked()
{
    reject();
}
