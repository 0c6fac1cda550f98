/*
 * Supplies the four hooks behind Prompt's public methods; it holds no state, so one shared
 * instance can serve every ask.
 */
#pragma once

#include "platform/Prompt.h"

// The prompt of the running program: the real QMessageBox, QFileDialog and QInputDialog.
class DialogPrompt : public Prompt
{
protected:
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    QStringList askPaths(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString askText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                    const QString& initial, bool* ok) override;
    // Runs the dialog's own exec(). The pointer is used unchecked, because Prompt::exec answers a
    // null dialog itself.
    int runDialog(QDialog* dialog) override;
};
