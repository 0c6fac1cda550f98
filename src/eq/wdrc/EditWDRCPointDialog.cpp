/*
 * Offers one curve point as two number fields whose limits come from the neighbouring points in a
 * copy of the list. The constructor sets limits, then values, then the change signals; from there
 * on a listener of infoPointUpdated reads inputValue and outputValue.
 */
#include "eq/wdrc/EditWDRCPointDialog.h"

#include "eq/wdrc/WdrcCurveRules.h"
#include "ui_EditWDRCPointDialog.h"

EditWDRCPointDialog::EditWDRCPointDialog(int index, const std::vector<QPointF>& points, double xMin, double yMin,
                                         double yMax, ui::CurveView* owner, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::EditWDRCPointDialog>()), m_index(index), m_points(points),
      m_owner(owner)
{
    m_ui->setupUi(this);
    const int n = int(m_points.size());
    // A bad index leaves the fields as the form made them and reports no changes.
    if (m_index < 0 || m_index >= n)
        return;
    const QPointF p = m_points[size_t(m_index)];
    const bool first = m_index == 0;
    const bool last = m_index == n - 1;
    const double step = ui::wdrc::kEpsilon;

    double inMin = xMin;
    double outMin = yMin;
    // Input stays a step away from each neighbour, while output may equal theirs. Between (0, 20)
    // and (100, 90) a middle point gets inputs 0 + step to 100 - step and outputs 20 to 90.
    if (!first) {
        inMin = m_points[size_t(m_index) - 1].x() + step;
        outMin = m_points[size_t(m_index) - 1].y();
    }
    double inMax = p.x();
    double outMax = yMax;
    if (last) {
        // With both limits at its own x, the last point can change only its output.
        inMin = p.x();
    } else {
        inMax = m_points[size_t(m_index) + 1].x() - step;
        outMax = m_points[size_t(m_index) + 1].y();
    }
    // The ranges come first because setValue clamps to the current range; the signals come last so
    // that filling the fields is not reported as an edit.
    m_ui->spinBoxXVal->setRange(inMin, inMax);
    m_ui->spinBoxYVal->setRange(outMin, outMax);
    m_ui->spinBoxXVal->setValue(p.x());
    m_ui->spinBoxYVal->setValue(p.y());
    connect(m_ui->spinBoxXVal, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditWDRCPointDialog::infoPointUpdated);
    connect(m_ui->spinBoxYVal, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditWDRCPointDialog::infoPointUpdated);
}

EditWDRCPointDialog::~EditWDRCPointDialog() = default;

double EditWDRCPointDialog::inputValue() const
{
    return m_ui->spinBoxXVal->value();
}

double EditWDRCPointDialog::outputValue() const
{
    return m_ui->spinBoxYVal->value();
}

void EditWDRCPointDialog::on_btnOK_clicked()
{
    accept();
}

// Values already reported stay in force; nothing is rolled back here.
void EditWDRCPointDialog::on_btnCancel_clicked()
{
    reject();
}
