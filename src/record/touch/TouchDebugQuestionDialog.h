#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

// One yes/no question of the hardware checklist.
struct TouchQuestion
{
    QLabel* label = nullptr;
    QRadioButton* goodAnswer = nullptr;
    QRadioButton* badAnswer = nullptr;
};

// The touch-circuit checklist shown before the touch-debug window: accepted only
// when every question is answered and no answer names a design fault.
class TouchDebugQuestionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TouchDebugQuestionDialog(QWidget* parent = nullptr);

    const std::vector<TouchQuestion>& questions() const { return m_questions; }

public slots:
    void on_btnOK_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void updateColour(const TouchQuestion& question);

    std::vector<TouchQuestion> m_questions;
    QLabel* label_7 = nullptr;
    QPushButton* btnOK = nullptr;
};
