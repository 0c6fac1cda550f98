#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for the device's password when the device requires one at connection time.
class InputPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InputPasswordDialog(QWidget* parent = nullptr);

    QString password() const;

private:
    void retranslateUi();

    QLabel* m_label = nullptr;
    QLineEdit* m_passLineEdit = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
