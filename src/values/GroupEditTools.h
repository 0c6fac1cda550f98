#pragma once

#include "values/SnapFile.h"

#include <QString>

class QAction;
class QKeyEvent;
class QToolBar;
class QWidget;
class ValueGroup;
class ValueGroupSnapshot;
class ValueHistoryStack;

// What the dialogs that edit one value group (the EQ edit dialog, the audio-toolkit
// parameter dialog) do alike. The texts stay with each dialog, so that each keeps its
// own translations.

struct GroupUndoActions
{
    QAction* revert = nullptr;
    QAction* redo = nullptr;
};

// Adds Revert and Redo (both disabled), a separator, the snapshot's add action and its
// selector, and a separator.
GroupUndoActions addUndoAndSnapshotTools(QToolBar* bar, ValueGroupSnapshot* snapshot, const QString& revertText,
                                         const QString& redoText);

// Redo enabled exactly when the history can redo, Revert when it can undo; then the
// snapshot refreshes its current entry.
void updateUndoActions(const ValueHistoryStack& history, const GroupUndoActions& actions,
                       ValueGroupSnapshot* snapshot);

// Puts an image read from a .snap file into the group as an import. A refused image is
// undone as a whole: the group keeps its previous values and nothing reaches the device.
// On success the snapshot refreshes its current entry. Returns Ok or Refused.
SnapFile::Status applySnapImport(ValueGroup* group, const QByteArray& image, ValueGroupSnapshot* snapshot);

struct SnapImportTexts
{
    QString imported;
    QString openFailed;
    QString refused;
    QString sizeMismatch; // also for any other failure
};

// One box titled with the dialog's title: information on success, a warning otherwise.
void reportSnapImport(QWidget* dialog, SnapFile::Status status, const SnapImportTexts& texts);

// Return and Enter neither accept nor close an editor dialog: true (and the event
// accepted) for them, false for any other key.
bool swallowReturnKey(QKeyEvent* event);
