#pragma once

#include "comm/DeviceChannels.h"

#include <QString>

// One work type of the main window: the channel it works on and what the window
// builds for it. The table holds every work type; `viewAvailable` says whether this
// build has its view yet.
struct WorkType
{
    enum class Panel {
        AllChoices,          // Default, Bluetooth and Async
        RestrictToSync,      // CommSettingForm::restrictToSync
        HideSync,            // CommSettingForm::hideSyncChoice
        HideSyncOnlyAsync,   // hideSyncChoice, then restrictToAsync
    };

    const char* type = "";        // the --type value ("," stands for any value with a comma)
    int choice = 0;               // the value SelectChannelDialog gives for it
    int channel = 0;              // the window's channel
    const char* tabText = "";     // tab 1's text, translated in the "MainWindow" context
    const char* viewName = "";    // class of the view in tab 1
    const char* sdkList = "";     // the offline box's SDK list, empty when the box is hidden
    bool hideMenus = false;       // "File", "Operations" and "Settings" hidden
    Panel panel = Panel::AllChoices;
    bool viewAvailable = false;

    static constexpr int kMultiChannel = DeviceChannel::kMultiChannel;

    // The row of a --type value: exact and case-sensitive; any value containing ","
    // is the multi-channel row. Null when nothing matches.
    static const WorkType* fromTypeOption(const QString& type);
    // The row of a SelectChannelDialog value; null for an unknown value.
    static const WorkType* fromChoice(int choice);
    static const WorkType* table(int* count);
};
