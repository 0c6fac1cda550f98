#pragma once

#include <QProxyStyle>

// The application style, except that a click of any mouse button on a slider's
// groove moves the handle there at once.
class MyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // One instance serves every slider. It is built from the application
    // style's key (a proxy owns the style it wraps, so it must not wrap
    // qApp->style() itself) and is never deleted, since widgets keep using it.
    static MyStyle* instance();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    explicit MyStyle(const QString& key);
};
