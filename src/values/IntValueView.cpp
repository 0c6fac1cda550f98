#include "values/IntValueView.h"

IntValueView::IntValueView(IntValue* value, int min, int max)
    : SpinSliderValueView(IntKind, value, 1.0)
{
    // Setting the range can clamp the number and emit valueChanged, so the slots are connected
    // only at the end.
    spinBox()->setRange(min, max);
    build(min, max);
    connect(spinBox(), QOverload<int>::of(&QSpinBox::valueChanged), this, &IntValueView::valueChangedFromView);
    connect(slider(), &QSlider::valueChanged, this, &IntValueView::valueChangedFromSliderView);
}
