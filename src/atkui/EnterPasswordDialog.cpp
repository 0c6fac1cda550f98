/*
 * Collects one password and compares it with nothing: OK accepts whatever was typed, even an empty
 * entry, and the caller does the checking.
 */
#include "atkui/EnterPasswordDialog.h"

#include "widgets/FormParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

EnterPasswordDialog::EnterPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterPasswordDialog"));
    resize(361, 122);
    auto* grid = new QGridLayout(this);
    m_label = namedChild<QLabel>(this, "label");
    m_editPassword = passwordEdit(this, "editPassword");
    m_btnOK = namedChild<QPushButton>(this, "btnOK");
    m_btnCancel = namedChild<QPushButton>(this, "btnCancel");
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_editPassword, 1, 0, 1, 2);
    grid->addWidget(m_btnOK, 2, 0);
    grid->addWidget(m_btnCancel, 2, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    // Sets the window title and the texts of the label and buttons, which are created above
    // without any.
    retranslateUi();
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty result can come from an accepted empty entry or from a cancel; only the dialog's result
// code tells them apart.
QString EnterPasswordDialog::password() const
{
    return m_editPassword->text();
}

void EnterPasswordDialog::retranslateUi()
{
    setWindowTitle(tr("Enter Password"));
    m_label->setText(tr("Password"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
}
