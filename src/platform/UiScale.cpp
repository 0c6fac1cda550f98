/*
 * Keeps the scale factor in one plain, file-local global that the two functions write and read.
 */
#include "platform/UiScale.h"

namespace {
double g_uiScaleFactor = 1.0;
}

void setUiScale(double factor)
{
    g_uiScaleFactor = factor;
}

double uiScaleFactor()
{
    return g_uiScaleFactor;
}
