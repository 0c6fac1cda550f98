/*
 * Sets up a spin box and slider for one real value and routes edits of either to its handler.
 */
#include "values/DoubleValueView.h"

#include <cmath>

DoubleValueView::DoubleValueView(DoubleValue* value, double min, double max, double step, int decimals)
    : SpinSliderValueView(DoubleKind, value, std::pow(10.0, decimals))
{
    spinBox()->setRange(min, max);
    spinBox()->setSingleStep(step);
    spinBox()->setDecimals(decimals);
    build(min, max);
    // Connected after setup, because setRange can clamp the box's value and emit valueChanged.
    connect(spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DoubleValueView::spinBoxEdited);
    connect(slider(), &QSlider::valueChanged, this, &DoubleValueView::sliderEdited);
}
