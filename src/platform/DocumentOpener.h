#pragma once

class QString;

// Opens a local document (a help PDF) with the desktop's default application. The
// path is made a file URL, never parsed as a URL itself. False when nothing opened it.
bool openLocalDocument(const QString& path);
