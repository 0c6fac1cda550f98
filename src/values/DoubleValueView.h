#pragma once

#include "values/DoubleValue.h"
#include "values/SpinSliderValueView.h"

#include <QDoubleSpinBox>

// A real value in a spin box over a slider; slider positions are the value times
// 10^decimals, truncated toward zero.
class DoubleValueView : public SpinSliderValueView<DoubleValue, QDoubleSpinBox, double>
{
    Q_OBJECT
public:
    DoubleValueView(DoubleValue* value, double min, double max, double step, int decimals);

    using SpinSliderValueView::setRange;
};
