/*
 * Hands a document to the installed opener function if there is one, otherwise to the desktop.
 */
#include "platform/DocumentOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

namespace {

// A function-local static is built on first use, so an opener can be installed even during static
// initialisation.
DocumentOpenerFunction& installedOpener()
{
    static DocumentOpenerFunction opener;
    return opener;
}

} // namespace

bool openLocalDocument(const QString& path)
{
    if (const DocumentOpenerFunction& opener = installedOpener())
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DocumentOpenerFunction setDocumentOpener(DocumentOpenerFunction opener)
{
    return std::exchange(installedOpener(), std::move(opener));
}
