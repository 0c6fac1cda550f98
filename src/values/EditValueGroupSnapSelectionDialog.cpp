/*
 * Lists a group's cases and applies each removal or rename immediately to the group and, if
 * present, the snapshot. The list is filled once in the constructor, so the handlers must update
 * its rows themselves. Only a double-click accepts the dialog and hands a name back; Close rejects
 * it, but edits already made stay in force.
 */
#include "values/EditValueGroupSnapSelectionDialog.h"

#include "platform/Prompt.h"
#include "values/EnterSelectionNameDialog.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

EditValueGroupSnapSelectionDialog::EditValueGroupSnapSelectionDialog(ValueGroup* group,
                                                                     ValueGroupSnapshot* snapshot,
                                                                     QWidget* parent)
    : QDialog(parent)
    , m_group(group)
    , m_snapshot(snapshot)
{
    setObjectName(QStringLiteral("EditValueGroupSnapSelectionDialog"));
    setWindowTitle(tr("Case"));
    resize(344, 371);
    auto* grid = new QGridLayout(this);
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_btnRemove = new QPushButton(tr("Remove"), this);
    m_btnRemove->setObjectName(QStringLiteral("btnRemove"));
    m_btnRename = new QPushButton(tr("Rename"), this);
    m_btnRename->setObjectName(QStringLiteral("btnRename"));
    m_btnClose = new QPushButton(tr("Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    // Buttons in a QDialog are auto-default, so without this Return pressed in the list could
    // trigger one of them, such as Remove.
    for (QPushButton* b : {m_btnRemove, m_btnRename, m_btnClose})
        b->setAutoDefault(false);
    grid->addWidget(m_listWidget, 0, 0, 1, 3);
    grid->addWidget(m_btnRemove, 1, 0);
    grid->addWidget(m_btnRename, 1, 1);
    grid->addWidget(m_btnClose, 1, 2);
    if (m_group)
        for (const ValueGroup::Case& c : m_group->cases())
            m_listWidget->addItem(c.first);
    // The object names and slot names also fit Qt's automatic connection scheme. Adding a
    // connectSlotsByName call would therefore run each of these slots twice per signal.
    connect(m_btnRemove, &QPushButton::clicked, this, &EditValueGroupSnapSelectionDialog::on_btnRemove_clicked);
    connect(m_btnRename, &QPushButton::clicked, this, &EditValueGroupSnapSelectionDialog::on_btnRename_clicked);
    connect(m_btnClose, &QPushButton::clicked, this, &EditValueGroupSnapSelectionDialog::on_btnClose_clicked);
    connect(m_listWidget, &QListWidget::itemDoubleClicked, this,
            &EditValueGroupSnapSelectionDialog::on_listWidget_itemDoubleClicked);
}

void EditValueGroupSnapSelectionDialog::on_btnRemove_clicked()
{
    QListWidgetItem* item = m_listWidget->currentItem();
    if (!item || !m_group)
        return;
    const QString name = item->text();
    m_group->removeCase(name);
    if (m_snapshot)
        m_snapshot->removeCaseEntry(name);
    // takeItem hands ownership of the row to the caller, so it has to be deleted here.
    delete m_listWidget->takeItem(m_listWidget->row(item));
}

void EditValueGroupSnapSelectionDialog::on_btnRename_clicked()
{
    QListWidgetItem* item = m_listWidget->currentItem();
    if (!item || !m_group)
        return;
    const QString oldName = item->text();
    EnterSelectionNameDialog dialog(oldName, this);
    // The name dialog has checked length, emptiness and the leading "*" by now; whether the name
    // is already taken is left to renameCase.
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    const QString newName = dialog.name();
    // An unchanged name is no rename and must not reach the duplicate message below.
    if (newName == oldName)
        return;
    // The group decides first. The row and the snapshot entry follow only on success, so a refused
    // name leaves all three as they were.
    if (!m_group->renameCase(oldName, newName)) {
        Prompt::instance().critical(this, tr("duplicated name"), tr("name '%1' duplicated").arg(newName));
        return;
    }
    item->setText(newName);
    if (m_snapshot)
        m_snapshot->renameCaseEntry(oldName, newName);
}

void EditValueGroupSnapSelectionDialog::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // Stored before accept(), which emits signals whose receivers may already ask for the selected
    // name.
    m_selectedName = item->text();
    accept();
}

void EditValueGroupSnapSelectionDialog::on_btnClose_clicked()
{
    reject();
}
