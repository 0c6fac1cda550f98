#pragma once

#include <functional>

class QLayout;
class QWidget;

// Empties and deletes layout with everything in it: nested layouts recursively,
// spacers at once. Widgets are hidden at once and deleted with deleteLater(), so a
// caller running inside a signal of a widget in that layout does not pull the widget
// from under its own call stack; they go when control returns to the event loop.
// A null layout does nothing.
void deleteLayoutTree(QLayout* layout);

// Empties and deletes layout as deleteLayoutTree does, but hands each widget, hidden, to
// dispose instead of deleting it: a caller that lets a large tree go over several turns.
void takeLayoutTree(QLayout* layout, const std::function<void(QWidget*)>& dispose);
