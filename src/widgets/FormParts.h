#pragma once

#include <QLatin1String>
#include <QLineEdit>

// Small pieces of the hand-built forms of the shell.

// A child widget with its form object name (tests and style sheets find it by name).
template <class W>
W* namedChild(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A masked entry for a password.
inline QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* edit = namedChild<QLineEdit>(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
