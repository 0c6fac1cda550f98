/*
 * Keeps start-up values in plain statics without locking and derives the editor's sizes from the
 * interface scale.
 */
#include "widgets/ShellGlobals.h"

#include "platform/UiScale.h"

#include <QPixmap>

namespace {

bool g_chineseUi = false;
QPixmap* g_eqPointPixmap = nullptr;

int scaled(int n)
{
    // The fraction is dropped: at a factor of 1.25, 14 gives 17, not 17.5.
    return static_cast<int>(uiScaleFactor() * n);
}

} // namespace

void setChineseUi(bool chinese)
{
    g_chineseUi = chinese;
}

bool isChineseUi()
{
    return g_chineseUi;
}

std::vector<QTranslator*>& translatorList()
{
    static std::vector<QTranslator*> list;
    return list;
}

QPixmap* eqPointPixmap()
{
    return g_eqPointPixmap;
}

void createEqPointPixmap()
{
    // A second call keeps the first picture, so pointers already handed out stay valid.
    if (!g_eqPointPixmap)
        g_eqPointPixmap = new QPixmap(QStringLiteral(":/pic/eq_point.png"));
}

void initShellResources()
{
    Q_INIT_RESOURCE(app);
    Q_INIT_RESOURCE(icons);
}

int connArrowGap() { return scaled(3); }
int atkBarHeight() { return scaled(8); }
int atkBarWidth() { return scaled(30); }
int connCircleSize() { return scaled(14); }
int atkBodyCornerRadius() { return scaled(8); }
int alignMinVerticalGap() { return scaled(8); }
int alignSearchDistance() { return scaled(200); }
