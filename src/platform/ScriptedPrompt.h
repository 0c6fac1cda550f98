#pragma once

#include "platform/Prompt.h"

#include <QList>

#include <functional>

// A prompt for tests: answers from a queue and records every ask. It installs itself
// while it lives and puts back the prompt it replaced when destroyed.
// An ask with no queued answer is treated as dismissed: NoButton, no path, no text.
class ScriptedPrompt : public Prompt
{
public:
    struct Ask
    {
        Kind kind = Kind::Information;
        QString title;  // title or caption
        QString text;   // message text, the dialog's start directory, or the input label
        QString filter; // file dialogs only
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    void answerButton(QMessageBox::StandardButton button);
    // A file dialog's path (or a directory); also accepts a text input with this text.
    void answerPath(const QString& path) { answerPaths(QStringList(path)); }
    void answerPaths(const QStringList& paths);
    void answerText(const QString& text) { answerPath(text); }
    // A cancelled dialog of any kind.
    void answerCancel();
    // One of our own dialogs (Prompt::exec): act runs on it instead of exec() and returns
    // the result code; it may type and click, and the dialog's own checks run.
    void answerDialog(std::function<int(QDialog*)> act);

    const QList<Ask>& asks() const { return m_asks; }
    int pendingAnswers() const { return m_answers.size(); }

protected:
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    QStringList askPaths(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString askText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                    const QString& initial, bool* ok) override;
    int runDialog(QDialog* dialog) override;

private:
    struct Answer
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QStringList paths;
        std::function<int(QDialog*)> dialog;
    };
    Answer next(Kind kind, const QString& title, const QString& text, const QString& filter = QString());

    QList<Answer> m_answers;
    QList<Ask> m_asks;
    Prompt* m_previous = nullptr;
};
