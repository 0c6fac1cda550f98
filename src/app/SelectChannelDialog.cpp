/*
 * Shows one radio button per row of a fixed table and reports the channel number of the checked
 * one. The constructor creates the buttons in table order and keeps each with its channel in
 * m_choices, so both lists share one index, which retranslateUi relies on. selectedChannel reads
 * the buttons directly and is meant for use after the dialog was accepted.
 */
#include "app/SelectChannelDialog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

struct ChoiceRow
{
    const char* objectName;
    // The untranslated source text; the lookup happens in retranslateUi.
    const char* text;
    int channel;
};

// The row order is the order on screen, and the first row is the one checked at start.
// QT_TRANSLATE_NOOP only marks a text for the translation tools, so its context must match the one
// passed to translate in retranslateUi.
const ChoiceRow kChoices[] = {
    {"radioAudioEffect", QT_TRANSLATE_NOOP("SelectChannelDialog", "Audio Effect"), DeviceChannel::kEffects},
    {"radioEQ", QT_TRANSLATE_NOOP("SelectChannelDialog", "EQ"), DeviceChannel::kEqConfig},
    {"radioAEC", QT_TRANSLATE_NOOP("SelectChannelDialog", "AEC"), DeviceChannel::kEchoCancellation},
    {"radioRecord", QT_TRANSLATE_NOOP("SelectChannelDialog", "Audio Record"), DeviceChannel::kRecord},
    {"radioVarRecord", QT_TRANSLATE_NOOP("SelectChannelDialog", "Variant Length Record"), DeviceChannel::kVarRecord},
    {"radioTouchDebug", QT_TRANSLATE_NOOP("SelectChannelDialog", "Touch Debug"), DeviceChannel::kTouchDebug},
    {"radioIOTest", QT_TRANSLATE_NOOP("SelectChannelDialog", "IO Test"), DeviceChannel::kIoTest},
    {"radioATK", QT_TRANSLATE_NOOP("SelectChannelDialog", "ATK"), DeviceChannel::kAudioToolkit},
    {"radioMicDut", QT_TRANSLATE_NOOP("SelectChannelDialog", "MIC DUT"), DeviceChannel::kMicrophone},
    {"radioMicSpk", QT_TRANSLATE_NOOP("SelectChannelDialog", "MIC SPK"), SelectChannelDialog::kMicSpkChoice},
    {"radioMultiChannel", QT_TRANSLATE_NOOP("SelectChannelDialog", "Multi Channel"),
     SelectChannelDialog::kMultiChannelChoice},
};

} // namespace

SelectChannelDialog::SelectChannelDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectChannelDialog"));
    resize(236, 313);
    auto* layout = new QVBoxLayout(this);
    m_groupBox = new QGroupBox(this);
    m_groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* boxLayout = new QVBoxLayout(m_groupBox);
    for (const ChoiceRow& row : kChoices) {
        auto* button = new QRadioButton(m_groupBox);
        button->setObjectName(QLatin1String(row.objectName));
        boxLayout->addWidget(button);
        m_choices.push_back({button, row.channel});
    }
    // front needs at least one row in the table. The first row is kEffects, the same channel as
    // kDefaultChannel.
    m_choices.front().button->setChecked(true);
    layout->addWidget(m_groupBox);
    m_okBtn = new QPushButton(this);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    layout->addWidget(m_okBtn);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi();
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void SelectChannelDialog::retranslateUi()
{
    setWindowTitle(tr("Select Type"));
    m_groupBox->setTitle(tr("Select Type"));
    // Pairs button i with table row i; this holds as long as the constructor adds one choice per
    // row and nothing reorders them.
    for (size_t i = 0; i < m_choices.size(); ++i)
        m_choices[i].button->setText(QCoreApplication::translate("SelectChannelDialog", kChoices[i].text));
    m_okBtn->setText(tr("OK"));
}

int SelectChannelDialog::selectedChannel() const
{
    // Radio buttons with the same parent exclude each other, so the first checked one is the only
    // one.
    for (const Choice& choice : m_choices) {
        if (choice.button->isChecked())
            return choice.channel;
    }
    return kDefaultChannel;
}
