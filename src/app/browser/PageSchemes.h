#pragma once
// The two URL schemes behind the browser host:
//  - qdpage://page/<n> serves the composed page n from memory, in
//    Windows-1252, and the style sheets its head links; nothing else.
//  - qd:// is the link scheme between articles; it never serves anything,
//    its navigations are intercepted before they load.
#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace pageschemes {

inline constexpr char kLinkScheme[] = "qd";
inline constexpr char kPageScheme[] = "qdpage";

// Registers both schemes; before the QApplication exists.
void registerSchemes();
// Installs the handlers, the request policy and the link-recording script
// on profile (once).
void prepareProfile(QWebEngineProfile* profile);

// Stores a page; returns its URL. The page stays until forgotten.
QUrl storePage(quint64 serial, const QByteArray& cp1252Html);
void forgetPage(quint64 serial);
quint64 nextSerial();

bool isPageUrl(const QUrl& url);
bool isLinkUrl(const QUrl& url);

// The URL of a navigation as the page wrote it: qd:// links and links of
// schemes other than http and https are carried in a wrapper that the
// recording script put in place of their href; others come as Qt reports
// them.
QString writtenForm(const QUrl& url);

// The style sheets the head of a page links (local file per allowed path).
struct StyleSheetLink {
    QString requestPath; // the path the browser asks for
    QString fileName;    // the local file served for it
};
QList<StyleSheetLink> styleSheetLinks(const QByteArray& cp1252Html, const QUrl& pageUrl);

} // namespace pageschemes
