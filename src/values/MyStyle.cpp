/*
 * Overrides a single style hint and leaves the others to the wrapped style.
 */
#include "values/MyStyle.h"

#include <QApplication>

MyStyle::MyStyle(const QString& key) : QProxyStyle(key) {}

MyStyle* MyStyle::instance()
{
    // Built on the first call from the style in use then; a later change of application style is
    // not followed.
    static MyStyle* const style = new MyStyle(QApplication::style()->objectName());
    return style;
}

int MyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
