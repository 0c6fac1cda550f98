#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Every modal question, message box, file dialog and text input goes through here, so
// that tests answer them from a script (ScriptedPrompt) instead of blocking on a dialog.
// GUI thread only.
class Prompt
{
public:
    enum class Kind { Question, Warning, Information, Critical, OpenFile, OpenFiles, SaveFile, Directory, Text, Dialog };

    virtual ~Prompt() = default;

    // The installed prompt, or the one that shows real dialogs.
    static Prompt& instance();
    // Routes every later ask to prompt (not owned); nullptr restores the real dialogs.
    // Returns the prompt installed before.
    static Prompt* install(Prompt* prompt);

    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // File dialogs: an empty result means cancelled.
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);

    // One line of text; *ok (when given) tells whether it was accepted.
    QString text(QWidget* parent, const QString& title, const QString& label, bool* ok,
                 QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& initial = QString());

    // Runs one of our own modal dialogs; returns its result code (QDialog::Accepted or
    // Rejected). A test acts on the dialog through its widgets instead of exec().
    int exec(QDialog* dialog);

protected:
    virtual QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) = 0;
    // kind is one of the file kinds; the result holds at most one path unless kind is OpenFiles.
    virtual QStringList askPaths(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString askText(QWidget* parent, const QString& title, const QString& label,
                            QLineEdit::EchoMode echo, const QString& initial, bool* ok) = 0;
    virtual int runDialog(QDialog* dialog) = 0;
};
