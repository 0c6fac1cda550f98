#include "app/WorkType.h"

#include <QtGlobal>

#include <iterator>

namespace {

using Panel = WorkType::Panel;

// Rows in the order the --type value is tested.
const WorkType kWorkTypes[] = {
    {"eq", 5, 5, QT_TRANSLATE_NOOP("MainWindow", "Audio Config"), "AudioEffectView",
     ":/res/eqconfigs/main.ini", false, Panel::AllChoices, true},
    {"eff", 6, 6, QT_TRANSLATE_NOOP("MainWindow", "Audio Effect"), "AudioEffectView",
     ":/res/effconfigs/main.ini", false, Panel::AllChoices, true},
    {"aec", 8, 8, QT_TRANSLATE_NOOP("MainWindow", "AEC"), "AudioEffectView", "", false, Panel::AllChoices, true},
    {"record", 9, 9, QT_TRANSLATE_NOOP("MainWindow", "Record"), "AudioRecordView", "", true,
     Panel::RestrictToSync, false},
    {"var_record", 19, 19, QT_TRANSLATE_NOOP("MainWindow", "Record"), "VarLenRecordView", "", true,
     Panel::RestrictToSync, false},
    {"touch_debug", 10, 10, QT_TRANSLATE_NOOP("MainWindow", "Touch Debug"), "TouchDebugForm", "", true,
     Panel::HideSync, true},
    {"io_test", 11, 11, QT_TRANSLATE_NOOP("MainWindow", "IO Test"), "IoTestForm", "", true,
     Panel::HideSyncOnlyAsync, false},
    {"atk", 17, 17, QT_TRANSLATE_NOOP("MainWindow", "Audio Toolkit"), "AudioToolkitMainView", "", false,
     Panel::HideSync, false},
    {"mic_dut", 32, 32, QT_TRANSLATE_NOOP("MainWindow", "Mic Dut"), "MicDutView", "", true, Panel::HideSync,
     false},
    {"mic_spk", static_cast<int>(0xFFFF0020u), 32, QT_TRANSLATE_NOOP("MainWindow", "Mic Spk"), "MicSpkView", "",
     true, Panel::HideSync, false},
    {",", WorkType::kMultiChannel, WorkType::kMultiChannel, QT_TRANSLATE_NOOP("MainWindow", "Multi Channels"),
     "MultiChannelForm", "", false, Panel::HideSync, false},
};

} // namespace

const WorkType* WorkType::table(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kWorkTypes));
    return kWorkTypes;
}

const WorkType* WorkType::fromTypeOption(const QString& type)
{
    for (const WorkType& row : kWorkTypes) {
        if (row.channel != kMultiChannel && type == QLatin1String(row.type))
            return &row;
    }
    if (type.contains(QLatin1Char(',')))
        return &kWorkTypes[std::size(kWorkTypes) - 1];
    return nullptr;
}

const WorkType* WorkType::fromChoice(int choice)
{
    for (const WorkType& row : kWorkTypes) {
        if (row.choice == choice)
            return &row;
    }
    return nullptr;
}
