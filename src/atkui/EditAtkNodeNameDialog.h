/*
 * Takes the text through the constructor and returns the edited one from readme(); applying it to
 * a node is left to the caller.
 */
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class EditAtkNodeNameDialog;
}

// Edits a node's text (several lines allowed).
class EditAtkNodeNameDialog : public QDialog
{
    Q_OBJECT
public:
    EditAtkNodeNameDialog(const QString& text, QWidget* parent);
    ~EditAtkNodeNameDialog() override;

    QString readme() const;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::EditAtkNodeNameDialog> ui;
};
