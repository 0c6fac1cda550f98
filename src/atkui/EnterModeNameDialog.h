#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class EnterModeNameDialog;
}

// Asks for a mode's name and sequence number. The number is stored in 16 bits, so the
// spin stops at 0xFFFF.
class EnterModeNameDialog : public QDialog
{
    Q_OBJECT
public:
    EnterModeNameDialog(const QString& name, int sequenceNumber, QWidget* parent);
    ~EnterModeNameDialog() override;

    QString modeName() const;
    int modeSeqNum() const;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::EnterModeNameDialog> ui;
};
