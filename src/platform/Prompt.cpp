/*
 * Every public ask is reduced to one of four protected hooks, with a Kind telling the hook which
 * variant is wanted. Callers reach the hooks through instance(), which picks the installed prompt
 * or the built-in dialogs at each call. The rules that must hold for any prompt, such as how a
 * cancelled input or a null dialog is answered, are kept here, so an implementation need not
 * repeat them.
 */
#include "platform/Prompt.h"

#include "platform/DialogPrompt.h"

#include <QDialog>

namespace {
// Not owned: whoever installs a prompt must keep it alive until another, or nullptr, is installed.
Prompt* g_installed = nullptr;

// Turns the hook's list into the single path callers expect; a cancelled dialog's empty list
// becomes an empty string, where first() on it would be invalid.
QString firstOrEmpty(const QStringList& paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}
}

Prompt& Prompt::instance()
{
    static DialogPrompt dialogs;
    // Decided anew at each call, so a reference kept from before an install() still leads to the
    // earlier prompt.
    return g_installed ? *g_installed : dialogs;
}

Prompt* Prompt::install(Prompt* prompt)
{
    Prompt* previous = g_installed;
    g_installed = prompt;
    return previous;
}

QMessageBox::StandardButton Prompt::question(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return showMessage(Kind::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::warning(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return showMessage(Kind::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::information(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return showMessage(Kind::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::critical(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return showMessage(Kind::Critical, parent, title, text, buttons, defaultButton);
}

QString Prompt::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return firstOrEmpty(askPaths(Kind::OpenFile, parent, caption, dir, filter));
}

QStringList Prompt::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter)
{
    return askPaths(Kind::OpenFiles, parent, caption, dir, filter);
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return firstOrEmpty(askPaths(Kind::SaveFile, parent, caption, dir, filter));
}

QString Prompt::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    // A directory dialog has no name filter, so the hook gets an empty one.
    return firstOrEmpty(askPaths(Kind::Directory, parent, caption, dir, QString()));
}

QString Prompt::text(QWidget* parent, const QString& title, const QString& label, bool* ok,
                     QLineEdit::EchoMode echo, const QString& initial)
{
    // The hook always gets a valid pointer, even when the caller passed none, since the result
    // below depends on the flag.
    bool accepted = false;
    const QString answer = askText(parent, title, label, echo, initial, &accepted);
    if (ok)
        *ok = accepted;
    // Text typed before cancelling is dropped. An accepted empty line also returns an empty
    // string, so only ok tells the two apart.
    return accepted ? answer : QString();
}

int Prompt::exec(QDialog* dialog)
{
    // A null dialog counts as dismissed and never reaches the hook.
    return dialog ? runDialog(dialog) : int(QDialog::Rejected);
}
