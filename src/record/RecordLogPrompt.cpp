/*
 * Installs itself as the active prompt on construction and answers each request without showing
 * anything: messages go to the log callback, and questions return their cancelled result.
 */
#include "record/RecordLogPrompt.h"

#include <QDialog>

RecordLogPrompt::RecordLogPrompt(std::function<void(const QString&)> log) : m_log(std::move(log))
{
    m_previous = Prompt::install(this);
}

RecordLogPrompt::~RecordLogPrompt()
{
    // Puts back the prompt found at construction, so nested instances must be destroyed in reverse
    // order.
    Prompt::install(m_previous);
}

QMessageBox::StandardButton RecordLogPrompt::showMessage(Kind, QWidget*, const QString& title, const QString& text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    m_log(title.isEmpty() ? text : QStringLiteral("%1: %2").arg(title, text));
    // The caller's default button wins; without one the answer is Ok if offered, else NoButton.
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
}

QStringList RecordLogPrompt::askPaths(Kind, QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

QString RecordLogPrompt::askText(QWidget*, const QString&, const QString&, QLineEdit::EchoMode, const QString&,
                                 bool* ok)
{
    if (ok)
        *ok = false;
    return {};
}

int RecordLogPrompt::runDialog(QDialog*)
{
    return QDialog::Rejected;
}
