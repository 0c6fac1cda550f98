#include "platform/DocumentOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool openLocalDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
