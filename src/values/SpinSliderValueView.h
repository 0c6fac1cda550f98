#pragma once

#include "platform/UiScale.h"
#include "values/MouseWheelWidgetAdjustmentGuard.h"
#include "values/MyStyle.h"
#include "values/ValueView.h"
#include "values/ViewWriteScope.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <utility>

// A number value shown in a spin box over a slider whose positions are the value
// times a scale (1 for integers, 10^decimals for reals), truncated toward zero.
// Shared by the integer and the real view: SpinBox is QSpinBox or
// QDoubleSpinBox, Number its value type, NumberValue the value kind.
template <class NumberValue, class SpinBox, class Number>
class SpinSliderValueView : public ValueView
{
public:
    QWidget* widget() const override { return m_container; }

    void updateFromValue() override
    {
        NumberValue* v = number();
        if (!v)
            return;
        if (m_spinBox) {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(v->value());
        }
        showOnSlider(v->value());
    }

    // A validator that returns false refuses a user edit.
    void setValidator(std::function<bool(Number)> validator) { m_validator = std::move(validator); }

    SpinBox* spinBox() const { return m_spinBox; }
    QSlider* slider() const { return m_slider; }
    double scale() const { return m_scale; }

protected:
    SpinSliderValueView(int kind, NumberValue* value, double scale)
        : ValueView(kind, value), m_spinBox(new SpinBox), m_slider(new QSlider(Qt::Horizontal)),
          m_container(new QWidget), m_scale(scale)
    {
    }

    // Called by the derived constructor once the spin box has its range. The
    // derived view connects the two valueChanged signals afterwards.
    void build(Number min, Number max)
    {
        m_slider->setRange(toSlider(min), toSlider(max));
        m_slider->setSingleStep(1);
        m_slider->setMaximumHeight(int(8 * uiScaleFactor()));
        m_slider->setStyle(MyStyle::instance());
        // Edit listeners hear of a drag once, at its release.
        QObject::connect(m_slider, &QSlider::sliderMoved, this, [this] {
            if (NumberValue* v = number())
                v->setSliderDragging(true);
        });
        QObject::connect(m_slider, &QSlider::sliderReleased, this, [this] {
            NumberValue* v = number();
            if (!v || !v->sliderDragging())
                return;
            v->setSliderDragging(false);
            v->notifyEdited();
        });

        auto* layout = new QVBoxLayout;
        layout->addWidget(m_spinBox);
        layout->addWidget(m_slider);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 5, 0, 5);
        m_container->setLayout(layout);

        MouseWheelWidgetAdjustmentGuard::install(m_spinBox);
        // Typing alone changes nothing; Enter, focus-out or a step button does.
        m_spinBox->setKeyboardTracking(false);
        MouseWheelWidgetAdjustmentGuard::install(m_slider);

        updateFromValue();
    }

    void setRange(Number min, Number max)
    {
        if (m_spinBox)
            m_spinBox->setRange(min, max);
        if (m_slider)
            m_slider->setRange(toSlider(min), toSlider(max));
    }

    void spinBoxEdited(Number x)
    {
        NumberValue* v = number();
        if (!v)
            return;
        const ViewWriteScope writing(v);
        if (refuses(x)) {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(v->value());
            return;
        }
        v->setValue(x);
        if (!v->sliderDragging())
            v->notifyEdited();
        showOnSlider(v->value());
    }

    void sliderEdited(int position)
    {
        NumberValue* v = number();
        if (!v)
            return;
        const ViewWriteScope writing(v);
        const Number x = fromSlider(position);
        if (refuses(x)) {
            showOnSlider(v->value());
            return;
        }
        v->setValue(x);
        if (m_spinBox) {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(x);
        }
        if (!v->sliderDragging())
            v->notifyEdited();
    }

private:
    NumberValue* number() const { return static_cast<NumberValue*>(value()); }
    bool refuses(Number x) const { return m_validator && !m_validator(x); }
    // A number beyond what a slider position holds (or none at all, NaN) must not reach
    // the cast; the slider then clamps to its own range.
    int toSlider(Number x) const
    {
        const double position = std::trunc(double(x) * m_scale);
        if (std::isnan(position))
            return 0;
        return int(std::clamp(position, double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
    }
    Number fromSlider(int position) const { return Number(position / m_scale); }

    void showOnSlider(Number x)
    {
        if (!m_slider)
            return;
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(toSlider(x));
    }

    // The widgets belong to the panel's layout and may die before the view.
    QPointer<SpinBox> m_spinBox;
    QPointer<QSlider> m_slider;
    QPointer<QWidget> m_container;
    double m_scale = 1.0;
    std::function<bool(Number)> m_validator;
};
