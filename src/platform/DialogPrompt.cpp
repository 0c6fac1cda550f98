/*
 * Each hook is turned into one of Qt's modal calls, with Kind choosing which. Prompt's public
 * methods arrive here when no other prompt is installed, and every call holds its caller until the
 * user has answered.
 */
#include "platform/DialogPrompt.h"

#include <QFileDialog>
#include <QInputDialog>

QMessageBox::StandardButton DialogPrompt::showMessage(Kind kind, QWidget* parent, const QString& title,
                                                      const QString& text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    switch (kind) {
    case Kind::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    case Kind::Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Kind::Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    // Kind::Information lands here, as would any kind without a case of its own.
    default:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    }
}

QStringList DialogPrompt::askPaths(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    QString path;
    switch (kind) {
    // This kind alone may give several paths, so Qt's list is returned directly; the other kinds
    // leave one path to be wrapped at the end.
    case Kind::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
    case Kind::SaveFile:
        path = QFileDialog::getSaveFileName(parent, caption, dir, filter);
        break;
    case Kind::Directory:
        path = QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
        break;
    default:
        path = QFileDialog::getOpenFileName(parent, caption, dir, filter);
        break;
    }
    // Qt reports a cancelled dialog as an empty string. Wrapped as it is, that would make a list
    // of one empty path, which a caller testing isEmpty() on the list would take for a choice.
    return path.isEmpty() ? QStringList() : QStringList(path);
}

QString DialogPrompt::askText(QWidget* parent, const QString& title, const QString& label,
                              QLineEdit::EchoMode echo, const QString& initial, bool* ok)
{
    return QInputDialog::getText(parent, title, label, echo, initial, ok);
}

int DialogPrompt::runDialog(QDialog* dialog)
{
    return dialog->exec();
}
