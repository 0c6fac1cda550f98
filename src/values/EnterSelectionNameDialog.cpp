/*
 * Prompts for a name and closes as accepted only once the text passes the checks in
 * on_btnOK_clicked. Callers run the dialog, test for acceptance and then read name().
 */
#include "values/EnterSelectionNameDialog.h"

#include "platform/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

EnterSelectionNameDialog::EnterSelectionNameDialog(const QString& initialName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterSelectionNameDialog"));
    setWindowTitle(tr("Dialog"));
    resize(306, 108);
    auto* grid = new QGridLayout(this);
    m_label = new QLabel(tr("Name:"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_lineEdit = new QLineEdit(initialName, this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setAutoDefault(false);
    m_btnOK = new QPushButton(tr("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    // Return in the line edit presses OK and so goes through the checks; Cancel gave up
    // auto-default above so that it does not take over that role when focused.
    m_btnOK->setDefault(true);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_lineEdit, 1, 0, 1, 2);
    grid->addWidget(m_btnCancel, 2, 0);
    grid->addWidget(m_btnOK, 2, 1);
    // The expanding spacer absorbs extra height, keeping the fields together at the top.
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    connect(m_btnOK, &QPushButton::clicked, this, &EnterSelectionNameDialog::on_btnOK_clicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &EnterSelectionNameDialog::on_btnCancel_clicked);
}

QString EnterSelectionNameDialog::name() const
{
    // The text is returned as typed, without trimming, and is unchecked until the dialog has been
    // accepted.
    return m_lineEdit->text();
}

void EnterSelectionNameDialog::on_btnOK_clicked()
{
    // The limit counts encoded bytes, not characters: 128 two-byte letters make 256 bytes and are
    // refused.
    const QByteArray utf8 = m_lineEdit->text().toUtf8();
    QString problem;
    if (utf8.size() > kMaxNameBytes)
        problem = tr("name too long");
    else if (utf8.isEmpty())
        problem = tr("empty name");
    else if (utf8.startsWith('*'))
        problem = tr("name can not start with *");
    if (!problem.isEmpty()) {
        Prompt::instance().warning(this, tr("invalid name"), problem);
        // Returning without accept() keeps the dialog open with the typed text for correction.
        return;
    }
    accept();
}

void EnterSelectionNameDialog::on_btnCancel_clicked()
{
    reject();
}
