#pragma once

#include <QTabWidget>

#include <vector>

class QCheckBox;

// Mode tabs, each with a check box on its left that chooses whether the mode is
// written to a configuration file.
class CheckableTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit CheckableTabWidget(QWidget* parent = nullptr);

    // Hide the base's versions so the boxes stay in step with the tabs.
    int addTab(QWidget* page, const QString& label);
    void removeTab(int index);
    bool isTabChecked(int index) const;
    const std::vector<QCheckBox*>& checkBoxes() const { return m_checkBoxes; }

private:
    std::vector<QCheckBox*> m_checkBoxes;
};
