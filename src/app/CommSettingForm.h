#pragma once

#include <QStringList>
#include <QWidget>

class GlobalModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The connection panel: serial port, baud rate and kind of link, the Open button, and
// a message line with the state of the connection. Keeps the port list in step with the
// ports the port lister reports and closes the controller's context when the open port
// disappears.
class CommSettingForm : public QWidget
{
    Q_OBJECT
public:
    // Baud rates offered, in order; kDefaultBaudIndex (115200) is selected at start.
    static const QList<int>& baudRates();
    static constexpr int kDefaultBaudIndex = 5;

    explicit CommSettingForm(QWidget* parent = nullptr);

    // Transport choices the main window makes per work type.
    void checkAsync();
    void restrictToSync();
    void restrictToAsync();
    void hideSyncChoice();

    // A port the main window opened itself (the record views' --port), so that its
    // disappearance from the port list is noticed as for one opened here.
    void notePortOpened(const QString& portName);

    // Whether a port entry's text or name marks a Bluetooth serial link.
    static bool isBluetoothEntry(const QString& text, const QString& portName);

signals:
    void infoLog(QString msg);

public slots:
    void serialInfoUpdated(QStringList descriptions, QStringList portNames);
    void on_openButton_clicked();
    void on_initialSyncFinished(int channel);
    void on_invalidPassword(int channel);
    void on_deviceNotAnswering(int channel, const QString& msg);
    void on_contextClosed();
    void on_portBox_currentIndexChanged(int index);

private:
    void setupUi();
    void retranslateUi();
    // Closes the controller's context unless it is already closed: an offline model
    // built from a file must survive a later port list without its old port.
    void closeControllerContext();

    GlobalModel* m_model = nullptr;
    QString m_openedPort;
    QString m_chosenPort; // the port picked last (by the user or the first list)

    QGroupBox* m_groupBox = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_portBox = nullptr;
    QLabel* m_label2 = nullptr;
    QComboBox* m_baudRateBox = nullptr;
    QGroupBox* m_groupBox2 = nullptr;
    QRadioButton* m_radioSync = nullptr;
    QRadioButton* m_radioBluetooth = nullptr;
    QRadioButton* m_radioAsync = nullptr;
    QPushButton* m_openButton = nullptr;
    QLabel* m_labelMsg = nullptr;
};
