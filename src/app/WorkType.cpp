/*
 * Holds the fixed table of work types and the lookups that pick a row from it, by the --type text
 * or by the selection dialog's number. The lookups return pointers into this static table, so a
 * caller never owns or frees a row. Row order matters: the comma lookup takes the last row by
 * position, so the multi-channel row has to stay at the end.
 */
#include "app/WorkType.h"

#include <QtGlobal>

#include <iterator>

namespace {

using Panel = WorkType::Panel;
using namespace DeviceChannel;

// Rows in the order the --type value is tested.
const WorkType kWorkTypes[] = {
    {"eq", kEqConfig, kEqConfig, QT_TRANSLATE_NOOP("MainWindow", "Audio Config"), "AudioEffectView",
     ":/res/eqconfigs/main.ini", false, Panel::AllChoices, true},
    {"eff", kEffects, kEffects, QT_TRANSLATE_NOOP("MainWindow", "Audio Effect"), "AudioEffectView",
     ":/res/effconfigs/main.ini", false, Panel::AllChoices, true},
    {"aec", kEchoCancellation, kEchoCancellation, QT_TRANSLATE_NOOP("MainWindow", "AEC"), "AudioEffectView", "", false, Panel::AllChoices, true},
    {"record", kRecord, kRecord, QT_TRANSLATE_NOOP("MainWindow", "Record"), "AudioRecordView", "", true,
     Panel::RestrictToSync, true},
    {"var_record", kVarRecord, kVarRecord, QT_TRANSLATE_NOOP("MainWindow", "Record"), "VarLenRecordView", "", true,
     Panel::RestrictToSync, true},
    {"touch_debug", kTouchDebug, kTouchDebug, QT_TRANSLATE_NOOP("MainWindow", "Touch Debug"), "TouchDebugForm", "", true,
     Panel::HideSync, true},
    {"io_test", kIoTest, kIoTest, QT_TRANSLATE_NOOP("MainWindow", "IO Test"), "IoTestForm", "", true,
     Panel::HideSyncOnlyAsync, true},
    {"atk", kAudioToolkit, kAudioToolkit, QT_TRANSLATE_NOOP("MainWindow", "Audio Toolkit"), "AudioToolkitMainView", "", false,
     Panel::HideSync, true},
    {"mic_dut", kMicrophone, kMicrophone, QT_TRANSLATE_NOOP("MainWindow", "Mic Dut"), "MicDutView", "", true, Panel::HideSync,
     true},
    {"mic_spk", kMicSpkChoice, kMicrophone, QT_TRANSLATE_NOOP("MainWindow", "Mic Spk"), "MicSpkView", "",
     true, Panel::HideSync, true},
    {",", kMultiChannel, kMultiChannel, QT_TRANSLATE_NOOP("MainWindow", "Multi Channels"),
     "MultiChannelForm", "", false, Panel::HideSync, true},
};

} // namespace

const WorkType* WorkType::table(int* count)
{
    // A null count is accepted, for a caller that wants only the rows.
    if (count)
        *count = static_cast<int>(std::size(kWorkTypes));
    return kWorkTypes;
}

const WorkType* WorkType::fromTypeOption(const QString& type)
{
    for (const WorkType& row : kWorkTypes) {
        // The multi-channel row is skipped here because its "," is a marker, not a name to match
        // exactly.
        if (row.channel != kMultiChannel && type == QLatin1String(row.type))
            return &row;
    }
    // Tested only after every exact name has failed; "a,b" and "," both end up here.
    if (type.contains(QLatin1Char(',')))
        return &kWorkTypes[std::size(kWorkTypes) - 1];
    return nullptr;
}

const WorkType* WorkType::fromChoice(int choice)
{
    for (const WorkType& row : kWorkTypes) {
        // The comparison uses choice, not channel: mic_dut and mic_spk share the channel
        // kMicrophone, so a channel would not tell them apart.
        if (row.choice == choice)
            return &row;
    }
    return nullptr;
}
