/*
 * Shows the logo picture from the application's resources above an OK button that accepts the
 * dialog. The window opens at 580 by 240 and can be made smaller but not larger.
 */
#include "app/CopyrightDialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CopyrightDialog::CopyrightDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyrightDialog"));
    resize(580, 240);
    setMaximumSize(580, 240);
    setWindowTitle(tr("Copyright"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setPixmap(QPixmap(QStringLiteral(":/res/korvelmark.jpg")));
    m_okBtn = new QPushButton(tr("OK"), this);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    layout->addWidget(m_label);
    layout->addWidget(m_okBtn);
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
}
