#pragma once

#include "platform/Prompt.h"

#include <functional>

// While alive, message boxes become log lines and dialogs are cancelled: an
// unattended automatic recording must not stop on a modal box nobody answers.
class RecordLogPrompt : public Prompt
{
public:
    explicit RecordLogPrompt(std::function<void(const QString&)> log);
    ~RecordLogPrompt() override;

    RecordLogPrompt(const RecordLogPrompt&) = delete;
    RecordLogPrompt& operator=(const RecordLogPrompt&) = delete;

protected:
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    QStringList askPaths(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString askText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                    const QString& initial, bool* ok) override;
    int runDialog(QDialog* dialog) override;

private:
    std::function<void(const QString&)> m_log;
    Prompt* m_previous = nullptr;
};
