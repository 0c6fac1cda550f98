#pragma once

#include <QMap>
#include <QWidget>

class GlobalModel;
class QGridLayout;
class QLabel;
class QPushButton;

// The IO-test channel's window content: one button per pin of the device's eight
// ports (PA00 .. PH15). Each click sends the next output level of a fixed cycle to the
// pin and colours the button with the level sent; the device's answer is not awaited
// (the shell reports failed commands). Without a connection a click sends nothing,
// leaves the colour and says so; a legend below the pins explains the colours.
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
    // The line under the pins: "not connected" after a click without a connection.
    QString statusText() const;

private:
    GlobalModel* m_model = nullptr;
    QGridLayout* m_pinGrid = nullptr;
    QLabel* m_status = nullptr;
    QMap<int, QPushButton*> m_buttons;
    QMap<int, int> m_pinStates;
};
