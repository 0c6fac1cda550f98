#pragma once

#include <QMap>
#include <QWidget>

class GlobalModel;
class QGridLayout;
class QPushButton;

// The IO-test channel's window content: one button per pin of the device's eight
// ports (PA00 .. PH15). Each click sends the next output level of a fixed cycle to the
// pin and colours the button with the level sent; the device's answer is not awaited
// (the shell reports failed commands).
class IoTestForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPorts = 8;
    static constexpr int kPinsPerPort = 16;

    // model: the controller it talks to; null for the process-wide one.
    explicit IoTestForm(QWidget* parent = nullptr, GlobalModel* model = nullptr);

    static int pinKey(int port, int pin) { return port * 256 + pin; }
    static QString pinName(int port, int pin);

    QPushButton* button(int key) const { return m_buttons.value(key); }
    int pinState(int key) const { return m_pinStates.value(key); }

    void onPinClicked(int key);

private:
    GlobalModel* m_model = nullptr;
    QGridLayout* m_pinGrid = nullptr;
    QMap<int, QPushButton*> m_buttons;
    QMap<int, int> m_pinStates;
};
