/*
 * Fills a list with the given modes and reports the chosen one by id. The constructor stores each
 * id in its list item, and selectedModeId() reads it back from the current item, so callers use it
 * once the dialog has been accepted. The OK button goes through onOk(), while a double click
 * accepts directly.
 */
#include "atkui/SelectAtkModeDialog.h"

#include "widgets/FormParts.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

SelectAtkModeDialog::SelectAtkModeDialog(const std::vector<std::pair<QString, int>>& modes, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectAtkModeDialog"));
    resize(316, 300);
    auto* grid = new QGridLayout(this);
    m_listWidget = namedChild<QListWidget>(this, "listWidget");
    m_btnOK = namedChild<QPushButton>(this, "btnOK");
    m_btnOK->setDefault(true);
    m_btnCancel = namedChild<QPushButton>(this, "btnCancel");
    grid->addWidget(m_listWidget, 0, 0);
    grid->addWidget(m_btnOK, 1, 0);
    grid->addWidget(m_btnCancel, 2, 0);
    for (const auto& mode : modes) {
        // Passing the list as parent adds the item and gives the list ownership.
        auto* item = new QListWidgetItem(mode.first, m_listWidget);
        item->setData(Qt::UserRole, mode.second);
    }
    // With a first row preselected, OK works without a click; an empty list leaves nothing
    // current.
    if (m_listWidget->count() > 0)
        m_listWidget->setCurrentRow(0);
    retranslateUi();
    connect(m_btnOK, &QPushButton::clicked, this, &SelectAtkModeDialog::onOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_listWidget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_listWidget->setCurrentItem(item);
        accept();
    });
}

int SelectAtkModeDialog::selectedModeId() const
{
    const QListWidgetItem* item = m_listWidget->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void SelectAtkModeDialog::retranslateUi()
{
    setWindowTitle(tr("Select Mode"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
}

void SelectAtkModeDialog::onOk()
{
    // The caller expects one of the listed modes.
    if (m_listWidget->currentItem())
        accept();
}
