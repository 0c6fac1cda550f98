/*
 * Shared toolbar, undo, import and key handling for dialogs that edit a value group. The actions
 * made by addUndoAndSnapshotTools start disabled and are handed back to updateUndoActions whenever
 * the history may have changed. An import runs through applySnapImport, whose status
 * reportSnapImport can then show to the user.
 */
#include "values/GroupEditTools.h"

#include "platform/Prompt.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"
#include "values/ValueHistoryStack.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>

GroupUndoActions addUndoAndSnapshotTools(QToolBar* bar, ValueGroupSnapshot* snapshot, const QString& revertText,
                                         const QString& redoText)
{
    GroupUndoActions actions;
    // The bar owns both new actions, so the returned pointers are valid only as long as it exists.
    actions.revert = bar->addAction(QIcon(QStringLiteral(":/pic/icon_revert.png")), revertText);
    actions.revert->setEnabled(false);
    actions.redo = bar->addAction(QIcon(QStringLiteral(":/pic/icon_redo.png")), redoText);
    actions.redo->setEnabled(false);
    bar->addSeparator();
    bar->addAction(snapshot->addSnapAction());
    // addWidget makes the bar the selector's parent, so the selector is destroyed along with it
    // unless it is reparented.
    bar->addWidget(snapshot->boxSnaps());
    bar->addSeparator();
    return actions;
}

void updateUndoActions(const ValueHistoryStack& history, const GroupUndoActions& actions,
                       ValueGroupSnapshot* snapshot)
{
    actions.redo->setEnabled(history.canRedo());
    actions.revert->setEnabled(history.canUndo());
    snapshot->refreshCurrent();
}

SnapFile::Status applySnapImport(ValueGroup* group, const QByteArray& image, ValueGroupSnapshot* snapshot)
{
    // The importing flag must surround applyImage, and it is cleared before the result is tested
    // so that a refusal does not leave the group in import mode.
    group->setImporting(true);
    const bool applied = SnapFile::applyImage(group, image, true);
    group->setImporting(false);
    if (!applied)
        return SnapFile::Status::Refused;
    snapshot->refreshCurrent();
    return SnapFile::Status::Ok;
}

void reportSnapImport(QWidget* dialog, SnapFile::Status status, const SnapImportTexts& texts)
{
    Prompt& prompt = Prompt::instance();
    const QString title = dialog->windowTitle();
    switch (status) {
    case SnapFile::Status::Ok:
        prompt.information(dialog, title, texts.imported);
        break;
    case SnapFile::Status::OpenFailed:
        prompt.warning(dialog, title, texts.openFailed);
        break;
    case SnapFile::Status::Refused:
        prompt.warning(dialog, title, texts.refused);
        break;
    default:
        prompt.warning(dialog, title, texts.sizeMismatch);
        break;
    }
}

bool swallowReturnKey(QKeyEvent* event)
{
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // An accepted event does not travel on to the parent widget. On true, the caller should also
    // skip its base class handler, where QDialog would press the default button.
    event->accept();
    return true;
}
