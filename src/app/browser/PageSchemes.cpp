#include "browser/PageSchemes.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "browser/RequestPolicy.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"

namespace pageschemes {
namespace {

constexpr char kPageHost[] = "page";
// Host of the wrapper that carries a qd:// link as written.
constexpr char kWrittenHost[] = "quilldex-written";

// Replaces the href of every qd:// link by a wrapper that keeps the text
// as written (Qt would read qd://0123/ as the address 0.0.0.83). Links of
// every other scheme but http and https travel in the same wrapper: the
// engine would otherwise hand them to its own external-protocol handling,
// which blanks the page. Runs in its own world, so it also runs while page
// JavaScript is off.
const char kRecordLinksScript[] = R"JS(
(function () {
  var links = document.querySelectorAll('a[href], area[href]');
  for (var i = 0; i < links.length; ++i) {
    var href = links[i].getAttribute('href').replace(/^\s+|\s+$/g, '');
    if (/^[a-z][a-z0-9+.-]*:/i.test(href) && !/^https?:/i.test(href))
      links[i].setAttribute('href', 'qd://quilldex-written/' + encodeURIComponent(href));
  }
})();
)JS";

struct StoredPage {
    QByteArray bytes;
    QList<StyleSheetLink> styleSheets;
};

QHash<quint64, StoredPage>& pages()
{
    static QHash<quint64, StoredPage> store;
    return store;
}

void replyBytes(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QByteArray& bytes)
{
    auto* buffer = new QBuffer(job); // the job owns the device until the reply is read
    buffer->setData(bytes);
    job->reply(contentType, buffer);
}

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (url.host() != QLatin1String(kPageHost)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        bool isNumber = false;
        const quint64 serial = url.path().mid(1).toULongLong(&isNumber);
        if (isNumber) {
            const auto it = pages().constFind(serial);
            if (it == pages().constEnd()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return replyBytes(job, "text/html;charset=windows-1252", it->bytes);
        }
        serveStyleSheet(job, url.path());
    }

private:
    // Only a file that the head of a stored page links as its style sheet.
    static void serveStyleSheet(QWebEngineUrlRequestJob* job, const QString& path)
    {
        for (const StoredPage& page : std::as_const(pages()))
            for (const StyleSheetLink& link : page.styleSheets) {
                if (link.requestPath != path) continue;
                QFile file(link.fileName);
                if (!file.open(QIODevice::ReadOnly)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return replyBytes(job, "text/css", file.readAll());
            }
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

class LinkSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // Links are intercepted before they load; an image or frame that asks
    // for a qd:// address gets nothing.
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// "0.0.0.57" -> "57": undoes Qt's reading of a number as an IPv4 address,
// for the rare click that comes before the recording script ran.
QString numericHost(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return host;
    quint64 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        if (!ok || byte > 255) return host;
        value = value * 256 + byte;
    }
    return QString::number(value);
}

QString attributeValue(const QString& tag, const QString& name)
{
    const QRegularExpression attribute(
        QStringLiteral(R"re(\b%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = attribute.match(tag);
    if (!m.hasMatch()) return {};
    for (int group = 1; group <= 3; ++group)
        if (m.capturedStart(group) >= 0) return m.captured(group);
    return {};
}

} // namespace

void registerSchemes()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme link(kLinkScheme);
    link.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(link);
    QWebEngineUrlScheme page(kPageScheme);
    page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(page);
}

void prepareProfile(QWebEngineProfile* profile)
{
    if (profile->urlSchemeHandler(kPageScheme)) return;
    profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
    profile->installUrlSchemeHandler(kLinkScheme, new LinkSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new TRequestPolicy(profile));

    QWebEngineScript script;
    script.setName(QStringLiteral("quilldex-record-links"));
    script.setSourceCode(QString::fromLatin1(kRecordLinksScript));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

quint64 nextSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

QUrl storePage(quint64 serial, const QByteArray& cp1252Html)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kPageScheme));
    url.setHost(QString::fromLatin1(kPageHost));
    url.setPath(QLatin1Char('/') + QString::number(serial));
    pages().insert(serial, StoredPage{cp1252Html, styleSheetLinks(cp1252Html, url)});
    return url;
}

void forgetPage(quint64 serial)
{
    pages().remove(serial);
}

bool isPageUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(kPageScheme);
}

bool isLinkUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(kLinkScheme);
}

QString writtenForm(const QUrl& url)
{
    if (!isLinkUrl(url)) return url.toString();
    const QString encoded = QString::fromLatin1(url.toEncoded());
    const QString wrapper = QStringLiteral("qd://%1/").arg(QLatin1String(kWrittenHost));
    if (encoded.startsWith(wrapper)) return QUrl::fromPercentEncoding(encoded.mid(wrapper.size()).toLatin1());
    // Not recorded: rebuild the number that Qt took for an address.
    QString rebuilt = QStringLiteral("qd://") + numericHost(url.host()) + url.path();
    if (url.hasQuery()) rebuilt += QLatin1Char('?') + url.query();
    if (url.hasFragment()) rebuilt += QLatin1Char('#') + url.fragment();
    return rebuilt;
}

QList<StyleSheetLink> styleSheetLinks(const QByteArray& cp1252Html, const QUrl& pageUrl)
{
    // Only the head counts: it is written by the viewer, the body by the
    // publisher of the database.
    qsizetype headEnd = cp1252Html.indexOf("<body");
    const qsizetype upperBody = cp1252Html.indexOf("<BODY");
    if (headEnd < 0 || (upperBody >= 0 && upperBody < headEnd)) headEnd = upperBody;
    const QString head = toQt(cp1252Html.left(headEnd < 0 ? 0 : headEnd).toStdString());

    QList<StyleSheetLink> links;
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = linkTag.globalMatch(head); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (!attributeValue(tag, QStringLiteral("rel")).contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)) continue;
        const QString href = attributeValue(tag, QStringLiteral("href")).trimmed();
        if (href.isEmpty()) continue;
        const QUrl target = pageUrl.resolved(QUrl(href));
        if (!isPageUrl(target)) continue;
        // An absolute path names the file; a relative one is taken from the program directory.
        const QString fileName = href.startsWith(QLatin1Char('/')) ? QUrl(href).path()
                                                                    : toQt(qd::ProgramDir()) + QUrl(href).path();
        links.append({target.path(), fileName});
    }
    return links;
}

} // namespace pageschemes
