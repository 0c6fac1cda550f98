/*
 * Each hook passes through next(), which records the ask and takes the oldest queued answer.
 * Answers are matched by order alone, not by kind, so a test must queue them in the order the code
 * will ask. An answer of the wrong kind has its other fields empty and therefore acts as a
 * dismissal.
 */
#include "platform/ScriptedPrompt.h"

#include <QDialog>

ScriptedPrompt::ScriptedPrompt()
    : m_previous(Prompt::install(this))
{
}

// Nested instances must go in reverse order of creation, or a prompt already destroyed could be
// put back.
ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::install(m_previous);
}

void ScriptedPrompt::answerButton(QMessageBox::StandardButton button)
{
    Answer answer;
    answer.button = button;
    m_answers.append(answer);
}

void ScriptedPrompt::answerPaths(const QStringList& paths)
{
    Answer answer;
    answer.paths = paths;
    m_answers.append(answer);
}

void ScriptedPrompt::answerDialog(std::function<int(QDialog*)> act)
{
    Answer answer;
    answer.dialog = std::move(act);
    m_answers.append(answer);
}

// A default Answer reads as dismissed by every hook, yet it uses up one place in the queue.
void ScriptedPrompt::answerCancel()
{
    m_answers.append(Answer());
}

ScriptedPrompt::Answer ScriptedPrompt::next(Kind kind, const QString& title, const QString& text,
                                            const QString& filter)
{
    m_asks.append(Ask{kind, title, text, filter});
    return m_answers.isEmpty() ? Answer() : m_answers.takeFirst();
}

QMessageBox::StandardButton ScriptedPrompt::showMessage(Kind kind, QWidget*, const QString& title,
                                                        const QString& text, QMessageBox::StandardButtons,
                                                        QMessageBox::StandardButton)
{
    return next(kind, title, text).button;
}

QStringList ScriptedPrompt::askPaths(Kind kind, QWidget*, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    QStringList paths = next(kind, caption, dir, filter).paths;
    // Keeps the hook's promise of at most one path: an answer of two files gives only the first
    // here.
    if (kind != Kind::OpenFiles && paths.size() > 1)
        paths = QStringList(paths.first());
    return paths;
}

QString ScriptedPrompt::askText(QWidget*, const QString& title, const QString& label, QLineEdit::EchoMode,
                                const QString&, bool* ok)
{
    // Text travels as a path. Queued empty text is a list of one empty string, so it counts as
    // accepted, unlike a cancel.
    const QStringList paths = next(Kind::Text, title, label).paths;
    if (ok)
        *ok = !paths.isEmpty();
    return paths.isEmpty() ? QString() : paths.first();
}

int ScriptedPrompt::runDialog(QDialog* dialog)
{
    // The ask is recorded before act runs, so prompts raised from inside the dialog follow it in
    // asks().
    const Answer answer = next(Kind::Dialog, dialog->windowTitle(), dialog->objectName());
    return answer.dialog ? answer.dialog(dialog) : int(QDialog::Rejected);
}
