#pragma once

// Process-wide display scale factor: window and item sizes are multiplied by it.
// Written once at start-up, before any window is built; 1.0 until then, so code
// that runs without start-up (tools, tests) gets unscaled sizes.
void setUiScale(double factor);
double uiScaleFactor();
