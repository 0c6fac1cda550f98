/*
 * Asks for a password with one input field and OK and Cancel buttons, which end the dialog as
 * accepted or rejected. The caller has to check that result, because password() returns the typed
 * text either way.
 */
#include "app/InputPasswordDialog.h"

#include "widgets/FormParts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

InputPasswordDialog::InputPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputPasswordDialog"));
    resize(361, 151);
    auto* box = namedChild<QWidget>(this, "verticalLayoutWidget");
    // Placed by hand, without a layout on the dialog: this box ends at y = 100 and the buttons
    // start at 110, so a taller box needs both numbers changed.
    box->setGeometry(10, 20, 341, 80);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = namedChild<QLabel>(box, "label");
    m_passLineEdit = passwordEdit(box, "passLineEdit");
    layout->addWidget(m_label);
    layout->addWidget(m_passLineEdit);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setGeometry(10, 110, 341, 32);
    retranslateUi();
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing goes straight into the password field.
    m_passLineEdit->setFocus();
}

QString InputPasswordDialog::password() const
{
    return m_passLineEdit->text();
}

void InputPasswordDialog::retranslateUi()
{
    setWindowTitle(tr("Input Password"));
    m_label->setText(tr("Password"));
}
