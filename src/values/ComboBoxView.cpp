/*
 * Ties a combo box to an integer through a table of codes that runs parallel to the items. The
 * value reaches the box through updateFromValue, with the box's signals blocked; a selection
 * reaches the value through currentIndexChanged, which writes the code inside a ViewWriteScope and
 * then reports the edit.
 */
#include "values/ComboBoxView.h"

#include "values/IntValue.h"
#include "values/MouseWheelWidgetAdjustmentGuard.h"
#include "values/ViewWriteScope.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

ComboBoxView::ComboBoxView(IntValue* value, const std::vector<QString>& texts, const std::vector<int>& codes)
    : ValueView(ComboBoxKind, value), m_comboBox(new QComboBox)
{
    const size_t count = std::min(texts.size(), codes.size());
    m_codes.assign(codes.begin(), codes.begin() + count);
    for (size_t i = 0; i < count; ++i)
        m_comboBox->addItem(texts[i]);
    MouseWheelWidgetAdjustmentGuard::install(m_comboBox);
    updateFromValue();
    // Connected last, because adding the first item already changes the current index and would
    // otherwise write to the value.
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ComboBoxView::currentIndexChanged);
}

QWidget* ComboBoxView::widget() const
{
    return m_comboBox;
}

IntValue* ComboBoxView::intValue() const
{
    return static_cast<IntValue*>(value());
}

void ComboBoxView::updateFromValue()
{
    if (!m_comboBox || !intValue())
        return;
    const auto match = std::find(m_codes.rbegin(), m_codes.rend(), intValue()->value());
    if (match == m_codes.rend())
        return;
    const QSignalBlocker blocker(m_comboBox);
    // Counts from the reverse match back to the front: codes 5, 7, 7 and value 7 give distance 3,
    // so item 2.
    m_comboBox->setCurrentIndex(int(std::distance(match, m_codes.rend())) - 1);
}

void ComboBoxView::currentIndexChanged(int index)
{
    // -1 after the items were cleared; nothing to write then.
    IntValue* value = intValue();
    if (!value || index < 0 || size_t(index) >= m_codes.size())
        return;
    const ViewWriteScope writing(value);
    value->setValue(m_codes[size_t(index)]);
    value->notifyEdited();
}
