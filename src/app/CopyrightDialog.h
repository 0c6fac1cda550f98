/*
 * Declares a dialog whose label and button are its own Qt children.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Shows the tool's logo.
class CopyrightDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CopyrightDialog(QWidget* parent = nullptr);

private:
    QLabel* m_label = nullptr;
    QPushButton* m_okBtn = nullptr;
};
