/*
 * Offers one radio button per level and reports the index of the checked one. A button's position
 * in m_buttons is its level, and the preselection, the texts and selectedLevel() all rely on that
 * order.
 */
#include "record/touch/SelectSensitivityLevelDialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

SelectSensitivityLevelDialog::SelectSensitivityLevelDialog(int count, int defaultLevel, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectSensitivityLevelDialog"));
    resize(279, 313);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(40);
    grid->addWidget(label, 0, 0);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    layoutButtons = new QVBoxLayout;
    layoutButtons->setObjectName(QStringLiteral("layoutButtons"));
    verticalLayout_2->addLayout(layoutButtons);
    grid->addWidget(groupBox, 1, 0);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    grid->addWidget(btnOK, 2, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    for (int i = 0; i < count; ++i) {
        // The shared parent groupBox makes the buttons exclusive, as Qt unchecks a radio button's
        // siblings by itself.
        auto* button = new QRadioButton(groupBox);
        layoutButtons->addWidget(button);
        m_buttons.push_back(button);
    }
    // A default outside the range falls back to level 0: with a count of 8, both -1 and 8 check
    // the first button. A count of zero or less makes no buttons, and the guard then avoids
    // indexing an empty vector.
    if (!m_buttons.empty())
        m_buttons[defaultLevel >= 0 && defaultLevel < count ? size_t(defaultLevel) : 0]->setChecked(true);
    connect(btnOK, &QPushButton::clicked, this, &SelectSensitivityLevelDialog::on_btnOK_clicked);
    // Runs after the loop so that the new radio buttons get their texts too.
    retranslateUi();
}

void SelectSensitivityLevelDialog::retranslateUi()
{
    setWindowTitle(tr("选择灵敏度级别"));
    label->setText(tr("<html><head/><body><p>请选择灵敏度级别：</p><p>（灵敏度级别越大，灵敏度越高）</p></body></html>"));
    btnOK->setText(tr("OK"));
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setText(tr("sensitivity level %1").arg(i));
}

void SelectSensitivityLevelDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

unsigned SelectSensitivityLevelDialog::selectedLevel() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->isChecked())
            return unsigned(i);
    }
    // Reached when there are no buttons, so a result of 0 does not prove that level 0 exists.
    return 0;
}

void SelectSensitivityLevelDialog::on_btnOK_clicked()
{
    accept();
}
