#pragma once

#include <functional>

class QString;

// Opens a local document (a help PDF) with the desktop's default application. The
// path is made a file URL, never parsed as a URL itself. False when nothing opened it.
bool openLocalDocument(const QString& path);

// Tests route the opening elsewhere; an empty function restores the desktop's.
// Returns the function installed before.
using DocumentOpenerFunction = std::function<bool(const QString& path)>;
DocumentOpenerFunction setDocumentOpener(DocumentOpenerFunction opener);
