/*
 * Builds one push button per port and pin and turns a click into one level command for that pin.
 * The constructor keys both maps with pinKey(), and onPinClicked() splits the same key back into
 * port and pin, so the two must agree on the packing. A pin's stored state indexes kCycle, which
 * gives the level, the colour and the next state. State and colour change only after the command
 * went to the model, so a refused click leaves the cycle where it was.
 */
#include "record/io/IoTestForm.h"

#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <iterator>

namespace {

// One step of a pin's click cycle: the level sent, its colour, the state after.
struct ClickStep
{
    int level;
    const char* style;
    // Must stay a valid index of kCycle. Clicks from state 0 send 1, 0, 2, 1, 0, 2 and so on;
    // state 3 repeats the first step and leads to 1, so 0 is not entered again.
    int next;
};

// Indexed by the click state before the click; 0 is "never clicked".
const ClickStep kCycle[] = {
    {1, "background-color: red", 1},
    {0, "background-color: green", 2},
    {2, "background-color: blue", 3},
    {1, "background-color: red", 1},
};

} // namespace

IoTestForm::IoTestForm(QWidget* parent, GlobalModel* model)
    : QWidget(parent), m_model(model ? model : GlobalModel::instance())
{
    setObjectName(QStringLiteral("IoTestForm"));
    resize(727, 496);
    setWindowTitle(tr("Form"));
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout"));
    m_pinGrid = new QGridLayout;
    m_pinGrid->setObjectName(QStringLiteral("gridLayout_2"));
    outer->addLayout(m_pinGrid, 0, 0);

    for (int port = 0; port < kPorts; ++port) {
        for (int pin = 0; pin < kPinsPerPort; ++pin) {
            const int key = pinKey(port, pin);
            auto* button = new QPushButton(pinName(port, pin), this);
            // Each port fills two rows of eight: port 1, pin 10 lands in row 10 / 8 + 2 = 3,
            // column 2.
            m_pinGrid->addWidget(button, pin / 8 + 2 * port, pin % 8);
            connect(button, &QPushButton::clicked, this, [this, key] { onPinClicked(key); });
            m_buttons.insert(key, button);
            m_pinStates.insert(key, 0);
        }
    }
    auto* legend = new QLabel(tr("red: level 1 sent, green: level 0 sent, blue: level 2 sent; "
                                 "the colour shows what was sent, not what the device did"),
                              this);
    legend->setObjectName(QStringLiteral("labelLegend"));
    legend->setWordWrap(true);
    outer->addWidget(legend, 1, 0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_status->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    outer->addWidget(m_status, 2, 0);
}

QString IoTestForm::statusText() const
{
    return m_status->text();
}

QString IoTestForm::pinName(int port, int pin)
{
    // The pin is padded to two decimal digits: port 2, pin 5 gives "PC05".
    return QStringLiteral("P%1%2").arg(QChar('A' + port)).arg(pin, 2, 10, QLatin1Char('0'));
}

void IoTestForm::onPinClicked(int key)
{
    const int port = (key >> 8) & 0xff;
    const int pin = key & 0xff;
    QPushButton* button = m_buttons.value(key);
    // The default of -1 tells an unknown key from a pin that was not clicked yet, whose state is
    // 0.
    const int state = m_pinStates.value(key, -1);
    if (!button || state < 0 || state >= int(std::size(kCycle)))
        return;
    // The colour says a level was sent: without a connection nothing is.
    if (!m_model || m_model->closed()) {
        m_status->setText(tr("not connected"));
        return;
    }
    m_status->clear();
    const ClickStep& step = kCycle[state];
    m_model->fireIoTestSetLevel(DeviceChannel::kIoTest, port, pin, step.level);
    button->setStyleSheet(QLatin1String(step.style));
    m_pinStates[key] = step.next;
}
