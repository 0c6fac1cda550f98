#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a password once; the caller checks it.
class EnterPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EnterPasswordDialog(QWidget* parent = nullptr);

    QString password() const;

private:
    void retranslateUi();

    QLabel* m_label = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
