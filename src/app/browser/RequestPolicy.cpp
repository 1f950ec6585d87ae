/*
 * Filters the requests of a page before they go out: interceptRequest passes the address, the
 * resource type and the current option to allowed and blocks whatever that turns down.
 */
#include "browser/RequestPolicy.h"

#include "browser/PageSchemes.h"
#include "core/settings/Options.h"

void TRequestPolicy::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Read per request: a changed option counts from the next page on.
    info.block(!allowed(info.requestUrl(), info.resourceType(), qd::Optionen().ExterneInhalteLaden()));
}

bool TRequestPolicy::allowed(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type, bool externalContent)
{
    const QString scheme = url.scheme().toLower();
    if (pageschemes::isPageUrl(url) || pageschemes::isLinkUrl(url)) return true; // our handlers decide
    const bool image = type == QWebEngineUrlRequestInfo::ResourceTypeImage;
    // Decided before the option is read, so data: images load even with external content off.
    if (scheme == QLatin1String("data")) return image;
    if (!externalContent || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    return image || type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet;
}
