#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a new password twice; accepts only when both entries are equal (two empty
// entries are: no password). Checks and stores nothing else.
class CreatePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CreatePasswordDialog(QWidget* parent = nullptr);

    QString password() const;

private:
    void retranslateUi();
    void onOk();

    QLabel* m_label = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_editReenterPassword = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
