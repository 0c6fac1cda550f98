#pragma once

#include "values/ValueView.h"

#include <QCheckBox>
#include <QPointer>

class IntValue;

// An on/off integer in a check box: checked for any value but 0; an edit
// writes 1 or 0.
class CheckBoxValueView : public ValueView
{
    Q_OBJECT
public:
    explicit CheckBoxValueView(IntValue* value);

    QWidget* widget() const override;
    void updateFromValue() override;

    QCheckBox* checkBox() const { return m_checkBox; }

public slots:
    void valueChangedFromView(bool checked);

private:
    IntValue* intValue() const;

    QPointer<QCheckBox> m_checkBox;
};
