#pragma once
// The one way the viewer hands an address to the desktop: links clicked in
// articles and in the built-in pages, and the link labels of the dialogs.
// Only web addresses (http, https) and mail addresses (mailto, without any
// header fields) leave the program; every other scheme (file:, smb:, ssh:,
// tel:, ftp:, other programs' schemes) is refused with a short message.
#include <QString>
#include <QUrl>
#include <functional>

// Hands the address to the desktop, or says why not. Returns whether it was
// handed over; the desktop's own answer is not ours to report.
bool OpenLink(const QUrl& url);

// An address as text; a bare host name counts as http. Empty text opens
// nothing and says nothing.
bool OpenAddress(const QString& address);

// A new e-mail to the address ("mailto:" + address).
bool OpenMailTo(const QString& address);

// A file the user chose, with the desktop's program for it (not a link:
// nothing of a database decides which file).
void OpenLocalFile(const QString& fileName);

// What finally opens an address: QDesktopServices::openUrl unless replaced.
// Tests install one that records instead of starting programs. Returns the
// opener replaced; an empty one restores QDesktopServices.
using DesktopOpener = std::function<void(const QUrl& url)>;
DesktopOpener setDesktopOpener(DesktopOpener opener);
