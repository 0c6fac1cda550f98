#pragma once

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// Picks one of `count` sensitivity levels (rows of the sensitivity table).
class SelectSensitivityLevelDialog : public QDialog
{
    Q_OBJECT
public:
    SelectSensitivityLevelDialog(int count, int defaultLevel, QWidget* parent = nullptr);

    // The first checked level; 0 when none is checked.
    unsigned selectedLevel() const;
    const std::vector<QRadioButton*>& buttons() const { return m_buttons; }

public slots:
    void on_btnOK_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    std::vector<QRadioButton*> m_buttons;
    QLabel* label = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* layoutButtons = nullptr;
    QPushButton* btnOK = nullptr;
};
