/*
 * Keeps a list of check boxes parallel to the tabs: entry i belongs to tab i. Adding appends to
 * both and removing erases from both, so tabs must be added and removed through this class.
 */
#include "atkui/CheckableTabWidget.h"

#include <QCheckBox>
#include <QTabBar>

CheckableTabWidget::CheckableTabWidget(QWidget* parent) : QTabWidget(parent) {}

int CheckableTabWidget::addTab(QWidget* page, const QString& label)
{
    const int index = QTabWidget::addTab(page, label);
    auto* box = new QCheckBox;
    // A new mode is included until the user unticks it.
    box->setChecked(true);
    m_checkBoxes.push_back(box);
    tabBar()->setTabButton(index, QTabBar::LeftSide, box);
    return index;
}

void CheckableTabWidget::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    QCheckBox* box = index < int(m_checkBoxes.size()) ? m_checkBoxes[size_t(index)] : nullptr;
    QTabWidget::removeTab(index);
    // The tab bar disposes of the removed tab's button itself.
    if (box)
        m_checkBoxes.erase(m_checkBoxes.begin() + index);
}

bool CheckableTabWidget::isTabChecked(int index) const
{
    // An index without a box, such as -1 for no current tab, counts as unchecked.
    if (index < 0 || index >= int(m_checkBoxes.size()))
        return false;
    return m_checkBoxes[size_t(index)]->isChecked();
}
