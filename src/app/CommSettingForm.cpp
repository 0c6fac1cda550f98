/*
 * Lets the user pick a serial port, baud rate and kind of link, hands them to the shared
 * GlobalModel when Open is clicked, and shows the model's answers on a message line. Two port
 * names carry the state between calls: the one chosen in the box and the one last opened. Each new
 * port list refills the box around the chosen port and closes the context when the opened port is
 * not listed. The restricting methods disable link kinds, and the port handler checks the Default
 * button before it falls back to it.
 */
#include "app/CommSettingForm.h"

#include "model/GlobalModel.h"
#include "platform/PortNames.h"
#include "widgets/FormParts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

const QList<int>& CommSettingForm::baudRates()
{
    // The position matters: 115200 sits at index 5, which is kDefaultBaudIndex, so a rate inserted
    // before it shifts the one selected at start.
    static const QList<int> rates{9600,    19200,   38400,   57600,   100000,  115200,  200000,
                                  460800,  1000000, 1382400, 1843200, 2000000, 2073600, 2764800};
    return rates;
}

CommSettingForm::CommSettingForm(QWidget* parent) : QWidget(parent), m_model(GlobalModel::instance())
{
    setupUi();
    // The rate is stored as item data too, so Open reads a number and does not parse the shown
    // text.
    for (int rate : baudRates())
        m_baudRateBox->addItem(QString::number(rate), rate);
    m_baudRateBox->setCurrentIndex(kDefaultBaudIndex);

    connect(m_openButton, &QPushButton::clicked, this, &CommSettingForm::on_openButton_clicked);
    connect(m_portBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CommSettingForm::on_portBox_currentIndexChanged);
    // Without a model the panel is still built, but it gets no state messages and Open returns at
    // once.
    if (m_model) {
        connect(m_model, &GlobalModel::infoInitialSyncFinished, this, &CommSettingForm::on_initialSyncFinished);
        connect(m_model, &GlobalModel::infoInvalidPassword, this, &CommSettingForm::on_invalidPassword);
        connect(m_model, &GlobalModel::infoDeviceNotAnswering, this, &CommSettingForm::on_deviceNotAnswering);
        connect(m_model, &GlobalModel::infoCurrentContextClosed, this, &CommSettingForm::on_contextClosed);
    }
}

void CommSettingForm::setupUi()
{
    setObjectName(QStringLiteral("CommSettingForm"));
    resize(497, 347);
    auto* outer = new QVBoxLayout(this);
    m_groupBox = namedChild<QGroupBox>(this, "groupBox");
    outer->addWidget(m_groupBox);
    auto* grid = new QGridLayout(m_groupBox);
    m_label = namedChild<QLabel>(m_groupBox, "label");
    m_portBox = namedChild<QComboBox>(m_groupBox, "portBox");
    m_label2 = namedChild<QLabel>(m_groupBox, "label_2");
    m_baudRateBox = namedChild<QComboBox>(m_groupBox, "baudRateBox");
    m_groupBox2 = namedChild<QGroupBox>(m_groupBox, "groupBox_2");
    auto* types = new QVBoxLayout(m_groupBox2);
    m_radioSync = namedChild<QRadioButton>(m_groupBox2, "radioSync");
    // The three radio buttons share one parent, so Qt makes them exclusive: checking one clears
    // the others. The methods below rely on this and never uncheck a button themselves.
    m_radioSync->setChecked(true);
    m_radioBluetooth = namedChild<QRadioButton>(m_groupBox2, "radioBluetooth");
    m_radioAsync = namedChild<QRadioButton>(m_groupBox2, "radioAsync");
    types->addWidget(m_radioSync);
    types->addWidget(m_radioBluetooth);
    types->addWidget(m_radioAsync);
    m_openButton = namedChild<QPushButton>(m_groupBox, "openButton");
    m_labelMsg = namedChild<QLabel>(m_groupBox, "labelMsg");
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_portBox, 0, 1);
    grid->addWidget(m_label2, 1, 0);
    grid->addWidget(m_baudRateBox, 1, 1);
    grid->addWidget(m_groupBox2, 2, 1);
    grid->addWidget(m_openButton, 3, 1);
    grid->addWidget(m_labelMsg, 4, 0, 1, 2);
    retranslateUi();
}

void CommSettingForm::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_groupBox->setTitle(tr("UART"));
    m_label->setText(tr("Port:"));
    m_label2->setText(tr("BaudRate:"));
    m_groupBox2->setTitle(tr("Type"));
    m_radioSync->setText(tr("Default"));
    m_radioBluetooth->setText(tr("Bluetooth"));
    m_radioAsync->setText(tr("Async"));
    m_openButton->setText(tr("Open"));
}

void CommSettingForm::checkAsync()
{
    m_radioAsync->setChecked(true);
}

// Default is checked before Async is disabled and hidden, so the selection cannot stay on a button
// the user no longer sees. Bluetooth remains on offer.
void CommSettingForm::restrictToSync()
{
    m_radioSync->setChecked(true);
    m_radioAsync->setEnabled(false);
    m_radioAsync->setVisible(false);
}

void CommSettingForm::restrictToAsync()
{
    m_radioAsync->setChecked(true);
    m_radioBluetooth->setEnabled(false);
    m_radioBluetooth->setVisible(false);
}

// Disabling the Default button is more than looks: on_portBox_currentIndexChanged reads that state
// to choose what to return to after a Bluetooth port.
void CommSettingForm::hideSyncChoice()
{
    m_radioSync->setEnabled(false);
    m_radioSync->setVisible(false);
    m_radioBluetooth->setChecked(true);
}

void CommSettingForm::notePortOpened(const QString& portName)
{
    m_openedPort = portName;
}

// Looks at the text first, then at the last part of the port name, so "/dev/rfcomm0" counts as
// Bluetooth through "rfcomm0".
bool CommSettingForm::isBluetoothEntry(const QString& text, const QString& portName)
{
    if (text.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive) || text.contains(QStringLiteral("蓝牙")))
        return true;
    // Linux Bluetooth serial links are rfcomm devices whose description says nothing.
    return QFileInfo(portName).fileName().startsWith(QLatin1String("rfcomm"));
}

void CommSettingForm::on_openButton_clicked()
{
    if (!m_model)
        return;
    const QString portName = m_portBox->currentData().toString();
    const int baudRate = m_baudRateBox->currentData().toInt();
    // Both flags are written on each click, so the kind of an earlier open does not linger: with
    // Default checked both become false. They are set before openPort, which gets no link kind of
    // its own.
    m_model->setBluetoothSerial(m_radioBluetooth->isChecked());
    m_model->setAsyncSerial(m_radioAsync->isChecked());
    // Noted before the open, so a port list that arrives from here on is already compared with the
    // new port.
    m_openedPort = portName;
    m_model->openPort(m_model->currentChannel(), portName, baudRate);
    m_labelMsg->setStyleSheet(QStringLiteral("background-color: yellow"));
    m_labelMsg->setText(tr("Initializing..."));
}

void CommSettingForm::closeControllerContext()
{
    if (m_model && !m_model->closed())
        m_model->closeContext();
}

// Remembers the chosen port, refills the box while looking for that port, and then decides whether
// the open connection can still exist.
void CommSettingForm::serialInfoUpdated(QStringList descriptions, QStringList portNames)
{
    // In proxy mode the panel sits in a disabled tab: its proxy name is never listed.
    if (!isEnabled())
        return;
    // The port chosen last, also across a list that was empty while it was unplugged.
    if (!m_portBox->currentData().toString().isEmpty())
        m_chosenPort = m_portBox->currentData().toString();
    // The two lists run in parallel; the shorter length keeps the indexing within both when their
    // sizes differ.
    const int count = std::min(descriptions.size(), portNames.size());
    {
        // Refilling is not the user's choice of a port: the link kind stays as chosen.
        const QSignalBlocker block(m_portBox);
        m_portBox->clear();
        // The first row that matches the chosen port. At -1 the box stays on row 0, which it
        // selected itself when the first item was added.
        int keep = -1;
        for (int i = 0; i < count; ++i) {
            m_portBox->addItem(descriptions.at(i), portNames.at(i));
            if (keep < 0 && !m_chosenPort.isEmpty() && PortNames::same(portNames.at(i), m_chosenPort))
                keep = i;
        }
        if (keep >= 0)
            m_portBox->setCurrentIndex(keep);
    }
    // With no ports listed, an open one must be gone. m_chosenPort is kept, so the port is
    // selected again when it comes back.
    if (count == 0) {
        closeControllerContext();
        return;
    }
    // Another port than the one chosen is current now: its kind may suggest a link.
    if (!PortNames::same(m_portBox->currentData().toString(), m_chosenPort))
        on_portBox_currentIndexChanged(m_portBox->currentIndex());
    // While no port was opened here this stays false and the close is requested as well;
    // closeControllerContext then acts only on a context that is not closed.
    bool openListed = false;
    for (int i = 0; i < count; ++i) {
        if (!m_openedPort.isEmpty() && PortNames::same(portNames.at(i), m_openedPort))
            openListed = true;
    }
    if (!openListed)
        closeControllerContext();
}

void CommSettingForm::on_portBox_currentIndexChanged(int index)
{
    // An emptied box reports index -1, which names no port.
    if (index < 0)
        return;
    m_chosenPort = m_portBox->itemData(index).toString();
    if (isBluetoothEntry(m_portBox->itemText(index), m_portBox->itemData(index).toString())) {
        m_radioBluetooth->setChecked(true);
    } else if (m_radioBluetooth->isChecked()) {
        // Leaving a Bluetooth port returns to Default, or to Async where hideSyncChoice disabled
        // Default. A Default or Async choice made by hand is not touched, since this branch needs
        // Bluetooth to be checked.
        if (m_radioSync->isEnabled())
            m_radioSync->setChecked(true);
        else
            m_radioAsync->setChecked(true);
    }
}

// The channel number is ignored, as the panel has a single message line for all channels.
void CommSettingForm::on_invalidPassword(int)
{
    m_labelMsg->setStyleSheet(QStringLiteral("background-color: red"));
    m_labelMsg->setText(tr("Invalid password"));
}

void CommSettingForm::on_deviceNotAnswering(int, const QString& msg)
{
    m_labelMsg->setStyleSheet(QStringLiteral("background-color: red"));
    m_labelMsg->setText(msg);
}

void CommSettingForm::on_contextClosed()
{
    // The line must not keep saying a connection is there, or being made, once it is gone.
    m_labelMsg->setStyleSheet(QString());
    m_labelMsg->setText(tr("serial port closed"));
}

void CommSettingForm::on_initialSyncFinished(int)
{
    // An empty style sheet takes away the yellow or red left by an earlier state.
    m_labelMsg->setStyleSheet(QString());
    m_labelMsg->setText(tr("Initialization Finished"));
}
