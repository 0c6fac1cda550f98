#pragma once

#include "values/ValueView.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

#include <vector>

class IntValue;

// An integer chosen from a list: item i stands for the value codes[i].
class ComboBoxView : public ValueView
{
    Q_OBJECT
public:
    // Items beyond the shorter of texts and codes are left out.
    ComboBoxView(IntValue* value, const std::vector<QString>& texts, const std::vector<int>& codes);

    QWidget* widget() const override;
    // Shows the last item whose code is the value; keeps the current item when
    // no code matches.
    void updateFromValue() override;

    QComboBox* comboBox() const { return m_comboBox; }
    const std::vector<int>& codes() const { return m_codes; }

private:
    void currentIndexChanged(int index);
    IntValue* intValue() const;

    QPointer<QComboBox> m_comboBox;
    std::vector<int> m_codes;
};
