#pragma once

#include <vector>

class QPixmap;
class QTranslator;

// Process-wide values set once by start-up on the GUI thread and read by the views.

// True when the Chinese translator was installed at start; the effect view and the
// offline setting editor then show configuration texts as they are.
void setChineseUi(bool chinese);
bool isChineseUi();

// The installed translators (not owned) that the main window's language actions
// remove and install again.
std::vector<QTranslator*>& translatorList();

// The handle picture of the EQ and WDRC point editors; null until start-up made it
// (it needs the application object). Owned here, never freed.
QPixmap* eqPointPixmap();
void createEqPointPixmap();

// Makes the shell's embedded pictures available (the core library is static, so its
// resources are linked only when referenced).
void initShellResources();

// Sizes of the audio-toolkit editor: uiScaleFactor() times a constant, truncated.
int connArrowGap();
int atkBarHeight();
int atkBarWidth();
int connCircleSize();
int atkBodyCornerRadius();
int alignMinVerticalGap();
int alignSearchDistance();
