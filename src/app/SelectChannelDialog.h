#pragma once

#include "comm/DeviceChannels.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;

// Asks for the work type when the tool starts without --type.
class SelectChannelDialog : public QDialog
{
    Q_OBJECT
public:
    // The "MIC SPK" choice: its low 16 bits (kMicrophone) are the frame channel.
    static constexpr int kMicSpkChoice = DeviceChannel::kMicSpkChoice;
    static constexpr int kMultiChannelChoice = DeviceChannel::kMultiChannel;
    static constexpr int kDefaultChannel = DeviceChannel::kEffects;

    explicit SelectChannelDialog(QWidget* parent = nullptr);

    // The channel of the checked choice; kEffects when none is checked.
    int selectedChannel() const;

private:
    struct Choice
    {
        QRadioButton* button = nullptr;
        int channel = 0;
    };
    void retranslateUi();

    QGroupBox* m_groupBox = nullptr;
    std::vector<Choice> m_choices;
    QPushButton* m_okBtn = nullptr;
};
