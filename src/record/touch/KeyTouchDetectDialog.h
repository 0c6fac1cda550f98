#pragma once

#include <QDialog>

#include <vector>

class GlobalModel;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

// One key event the dialog counts.
struct KeyEventRow
{
    QCheckBox* checkBox = nullptr;
    QLabel* countLabel = nullptr;
    int code = 0;
    int count = 0;
};

// Shows which key events the device reports while the engineer tries a sensitivity
// level, and how often each fired; the caller acts on the chosen action.
class KeyTouchDetectDialog : public QDialog
{
    Q_OBJECT
public:
    enum Action { Ok = 0, SelectLevel = 1, Recalibration = 2 };


    KeyTouchDetectDialog(int level, const std::vector<int>& events, QWidget* parent = nullptr);
    // A dialog on the given controller (tests); the one above uses the process controller.
    KeyTouchDetectDialog(GlobalModel* model, int level, const std::vector<int>& events, QWidget* parent = nullptr);

    int action() const { return m_action; }
    const std::vector<KeyEventRow>& rows() const { return m_rows; }
    // The shown name of a key event code; empty for codes that are not shown.
    static QString eventText(int code);

    // Closing by the window's button or Escape is a rejection, which the caller treats
    // as a wish to choose another level: action() is SelectLevel then.
    void reject() override;

public slots:
    void on_btnOK_clicked();
    void on_btnSelectLevel_clicked();
    void on_btnRecalibration_clicked();
    void on_remote_key_event(int channel, int key);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void choose(Action action);

    int m_level = 0;
    int m_action = Ok;
    std::vector<KeyEventRow> m_rows;
    QLabel* label = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    QLabel* labelStatus = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* layoutEvents = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnSelectLevel = nullptr;
    QPushButton* btnRecalibration = nullptr;
};
