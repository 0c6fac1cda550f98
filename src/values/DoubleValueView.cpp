#include "values/DoubleValueView.h"

#include <cmath>

DoubleValueView::DoubleValueView(DoubleValue* value, double min, double max, double step, int decimals)
    : SpinSliderValueView(DoubleKind, value, std::pow(10.0, decimals))
{
    if (value) {
        value->widenRange(min, max);
        value->widenRange(value->defaultValue(), value->defaultValue());
    }
    spinBox()->setRange(min, max);
    spinBox()->setSingleStep(step);
    spinBox()->setDecimals(decimals);
    build(min, max);
    connect(spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DoubleValueView::spinBoxEdited);
    connect(slider(), &QSlider::valueChanged, this, &DoubleValueView::sliderEdited);
}

void DoubleValueView::setRange(double min, double max)
{
    if (auto* v = static_cast<DoubleValue*>(value()))
        v->widenRange(min, max);
    SpinSliderValueView::setRange(min, max);
}
