#include "common/OpenLink.h"

#include <QDesktopServices>

#include "common/Application.h"
#include "common/Prompt.h"

namespace {

void openOnDesktop(const QUrl& url) { QDesktopServices::openUrl(url); }

DesktopOpener& opener()
{
    static DesktopOpener current = openOnDesktop;
    return current;
}

void sayRefused(const QUrl& url)
{
    // A hostile address can be long; the box shows its beginning.
    const QString shown = url.toDisplayString().left(200);
    prompt().information(QuilldexApplication::title(),
                         QStringLiteral("Der Verweis '%1' wird nicht geöffnet: Nur Web- und E-Mail-Adressen "
                                        "werden weitergegeben.")
                             .arg(shown));
}

} // namespace

bool OpenLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool mail = scheme == QLatin1String("mailto");
    if (!url.isValid() || (!web && !mail) || (web && url.host().isEmpty())) {
        sayRefused(url);
        return false;
    }
    QUrl handed = url;
    // A mail address from a database names the recipient and nothing more:
    // header fields such as attach= would let a publisher make the mail
    // program pick up the user's files.
    if (mail) handed.setQuery(QString());
    opener()(handed);
    return true;
}

bool OpenAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return false;
    return OpenLink(QUrl::fromUserInput(trimmed));
}

bool OpenMailTo(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return false;
    return OpenAddress(QStringLiteral("mailto:") + trimmed);
}

void OpenLocalFile(const QString& fileName) { opener()(QUrl::fromLocalFile(fileName)); }

DesktopOpener setDesktopOpener(DesktopOpener replacement)
{
    DesktopOpener previous = std::move(opener());
    opener() = replacement ? std::move(replacement) : DesktopOpener(openOnDesktop);
    return previous;
}
