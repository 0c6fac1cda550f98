#pragma once

#include <QStringList>

class QComboBox;

// Enabling and disabling entries of a combo box, for choices the current SDK does
// not support. They act only on a combo box whose model is a QStandardItemModel;
// "enabled" is the item flag Qt::ItemIsEnabled. Shared with the curve editors and
// the audio-toolkit node editors, so nothing here reaches the controller.

// For each text, the first item whose display text equals it exactly (case matters)
// is disabled; returns how many of the texts were found (0 for another model).
int disableComboItems(QComboBox* box, const QStringList& texts);
// Enables every item; returns the number of items (0 for another model).
int enableAllComboItems(QComboBox* box);
// True when every item is enabled; also true for another model or an empty box.
bool allComboItemsEnabled(QComboBox* box);
