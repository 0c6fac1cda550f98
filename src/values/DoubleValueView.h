#pragma once

#include "values/DoubleValue.h"
#include "values/SpinSliderValueView.h"

#include <QDoubleSpinBox>

// A real value in a spin box over a slider; slider positions are the value times
// 10^decimals, truncated toward zero. The value takes the view's range (and its own
// default) as the numbers an image may bring.
class DoubleValueView : public SpinSliderValueView<DoubleValue, QDoubleSpinBox, double>
{
    Q_OBJECT
public:
    DoubleValueView(DoubleValue* value, double min, double max, double step, int decimals);

    // A changed range widens what the value takes and never narrows it: an image
    // decoded before the range changes back (a bit-width switch) stays readable.
    void setRange(double min, double max);
};
