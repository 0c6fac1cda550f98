/*
 * Derives the display scale from the primary screen by computing its size in real pixels and in
 * 96-DPI units, then taking the ratio per axis. Doubtful values become 1.0, so callers can
 * multiply by the result unchecked.
 */
#include "platform/ScaleFactor.h"

#include "platform/StartupLog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kUnscaledDpi = 96.0;

double ratio(double pixels, double units)
{
    // Written as negated comparisons so that NaN, which fails every comparison, is caught too.
    if (!(pixels > 0.0) || !(units > 0.0))
        return 1.0;
    const double r = pixels / units;
    return std::isfinite(r) && r > 0.0 ? r : 1.0;
}
}

double calculateScaleFactor(const QSizeF& modePixels, const QSizeF& monitorSize)
{
    const double h = ratio(modePixels.width(), monitorSize.width());
    const double v = ratio(modePixels.height(), monitorSize.height());
    qCDebug(lcStartup).nospace() << "Horizonzal scaling: " << h << "\n";
    qCDebug(lcStartup).nospace() << "Vertical scaling: " << v;
    // With 1.5 across and 1.25 down the result is 1.25, so scaled sizes do not outgrow the tighter
    // axis.
    return std::min(h, v);
}

double calculateScaleFactor()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return 1.0;
    // geometry() is in device-independent pixels; the ratio brings it back to real ones. At 144
    // DPI, 1920 pixels then become 1280 units, a factor of 1.5.
    const QSizeF pixels = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
    // The monitor as the scaled desktop measures it.
    const QSizeF scaled(pixels.width() * kUnscaledDpi / screen->logicalDotsPerInchX(),
                        pixels.height() * kUnscaledDpi / screen->logicalDotsPerInchY());
    return calculateScaleFactor(pixels, scaled);
}
