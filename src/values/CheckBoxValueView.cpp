/*
 * Shows an IntValue as a check box, checked for any non-zero value. Refreshes flow through
 * updateFromValue, while user toggles return through valueChangedFromView as 1 or 0.
 */
#include "values/CheckBoxValueView.h"

#include "values/IntValue.h"
#include "values/ViewWriteScope.h"

#include <QCheckBox>
#include <QSignalBlocker>

CheckBoxValueView::CheckBoxValueView(IntValue* value)
    : ValueView(CheckBoxKind, value), m_checkBox(new QCheckBox)
{
    updateFromValue();
    connect(m_checkBox, &QCheckBox::toggled, this, &CheckBoxValueView::valueChangedFromView);
}

QWidget* CheckBoxValueView::widget() const
{
    return m_checkBox;
}

IntValue* CheckBoxValueView::intValue() const
{
    return static_cast<IntValue*>(value());
}

void CheckBoxValueView::updateFromValue()
{
    if (!m_checkBox || !intValue())
        return;
    // Without the blocker, a refresh that flips the box would emit toggled and write back, turning
    // a value of 5 into 1.
    const QSignalBlocker blocker(m_checkBox);
    m_checkBox->setChecked(intValue()->value() != 0);
}

void CheckBoxValueView::valueChangedFromView(bool checked)
{
    IntValue* value = intValue();
    if (!value)
        return;
    const ViewWriteScope writing(value);
    value->setValue(checked ? 1 : 0);
    value->notifyEdited();
}
