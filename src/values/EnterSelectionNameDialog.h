#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a name (of a case, of a recorded curve). OK accepts only a name of 1 to
// 255 UTF-8 bytes that does not begin with "*"; otherwise a warning says why and the
// dialog stays open. 255 is what a configuration image can store of a name.
class EnterSelectionNameDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxNameBytes = 255;

    EnterSelectionNameDialog(const QString& initialName, QWidget* parent);

    QString name() const;
    QLineEdit* lineEdit() const { return m_lineEdit; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnOK = nullptr;
};
