#pragma once

class QSizeF;

// Start-up display scale factor; window and item sizes are multiplied by it (Qt's own
// high-DPI scaling stays off).
//
// The factor is the smaller of the horizontal and vertical ratios of the display
// mode's pixels to the monitor's size in the desktop's scaled units, so a desktop
// scaled to 150 % gives 1.5 and an unscaled one 1.0. A ratio whose sizes are zero,
// negative or not finite counts as 1.0.
double calculateScaleFactor(const QSizeF& modePixels, const QSizeF& monitorSize);

// The factor of the primary screen (the program has no window yet). On Linux the
// desktop scaling is the screen's logical DPI over 96. Needs the application object;
// without one or without a screen the factor is 1.0.
double calculateScaleFactor();
