/*
 * Builds its form in code and closes with acceptance only through onOk, which compares the two
 * fields. The caller runs the dialog and reads password() after it was accepted.
 */
#include "atkui/CreatePasswordDialog.h"

#include "platform/Prompt.h"
#include "widgets/FormParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

CreatePasswordDialog::CreatePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreatePasswordDialog"));
    resize(351, 159);
    auto* grid = new QGridLayout(this);
    m_label = namedChild<QLabel>(this, "label");
    m_editPassword = passwordEdit(this, "editPassword");
    m_label2 = namedChild<QLabel>(this, "label_2");
    m_editReenterPassword = passwordEdit(this, "editReenterPassword");
    m_btnOK = namedChild<QPushButton>(this, "btnOK");
    m_btnCancel = namedChild<QPushButton>(this, "btnCancel");
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_editPassword, 1, 0, 1, 2);
    grid->addWidget(m_label2, 2, 0, 1, 2);
    grid->addWidget(m_editReenterPassword, 3, 0, 1, 2);
    grid->addWidget(m_btnOK, 4, 0);
    grid->addWidget(m_btnCancel, 4, 1);
    // The expanding spacer in the last row takes up spare height, so the fields stay together at
    // the top.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
    retranslateUi();
    connect(m_btnOK, &QPushButton::clicked, this, &CreatePasswordDialog::onOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reading the first field is enough, since acceptance requires both to be equal. After a cancel it
// still returns whatever was typed.
QString CreatePasswordDialog::password() const
{
    return m_editPassword->text();
}

void CreatePasswordDialog::retranslateUi()
{
    setWindowTitle(tr("Create Password"));
    m_label->setText(tr("Password"));
    m_label2->setText(tr("Re-enter password"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
}

// The comparison is exact, so "Abc" and "abc" differ. On a mismatch the dialog stays open with
// both entries kept for correction.
void CreatePasswordDialog::onOk()
{
    if (m_editPassword->text() == m_editReenterPassword->text()) {
        accept();
        return;
    }
    Prompt::instance().warning(this, tr("password mismatch"), tr("you should input two same password"));
}
