// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where core text (Windows-1252 bytes) meets Qt text (UTF-16).
#include <QByteArray>
#include <QString>
#include <string>

// Windows-1252 bytes -> QString.
QString toQt(const std::string& cp1252);

// QString -> Windows-1252 bytes; characters without a Windows-1252 byte become '?'.
std::string fromQt(const QString& text);

// A path chosen in a Qt dialog as the file system's bytes (the locale's
// encoding), for the core's file routines.
std::string toFileSystemPath(const QString& path);

// A text from data as a menu caption: a '&' is shown as itself, not taken
// as the mark of an accelerator key.
QString menuText(const QString& text);

// The same bytes as a QByteArray (no conversion), e.g. for a page in Windows-1252.
QByteArray cp1252Bytes(const std::string& cp1252);
