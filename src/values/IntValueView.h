#pragma once

#include "values/IntValue.h"
#include "values/SpinSliderValueView.h"

#include <QSpinBox>

// An integer value in a spin box over a slider, both limited to [min, max].
class IntValueView : public SpinSliderValueView<IntValue, QSpinBox, int>
{
    Q_OBJECT
public:
    IntValueView(IntValue* value, int min, int max);

public slots:
    void valueChangedFromView(int v) { spinBoxEdited(v); }
    void valueChangedFromSliderView(int v) { sliderEdited(v); }
};
