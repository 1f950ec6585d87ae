/*
 * Builds the JSON text of two test databases in memory, a well-behaved one and one full of remote
 * resources, scripts and foreign links. The caller passes in the server address, and each builder
 * splices it into raw string literals, so the result depends on the server that is already
 * running. Article dates that have to count as new or old are worked out from the current time
 * instead of being fixed. The list of hostile links is a function of its own because the manifest
 * writes the links into the page and the test walks the same list to click them.
 */
#pragma once
// The database of the article tests: categories, a sub-category, articles
// with references, authors, history and links of every kind.
#include <QDateTime>
#include <string>
#include <utility>
#include <vector>

#include "core/text/DateTime.h"

namespace mainformtest {

// Packs the local wall-clock time into DateParts, down to whole seconds, and encodes it. The
// result counts in days, which is why callers subtract day fractions from it.
inline qd::TDateTime now()
{
    const QDateTime t = QDateTime::currentDateTime();
    qd::DateParts p;
    p.year = t.date().year();
    p.month = t.date().month();
    p.day = t.date().day();
    p.hour = t.time().hour();
    p.minute = t.time().minute();
    p.second = t.time().second();
    return qd::encodeDateTime(p);
}

// Router (7) links to TCP (9), to 0123 written with a leading zero (the
// article 123, which a URL parser would read as octal 83), to a broken id
// and to an external page.
inline std::string articleManifest(const std::string& name, const std::string& externalURL)
{
    // 6 + 23/24 is about 6.958 days, one hour short of a week, so the article still counts as new
    // for as long as a test run lasts. std::to_string keeps six decimals, which is about a tenth
    // of a second.
    const std::string recent = std::to_string(now() - (6.0 + 23.0 / 24.0));
    // 7.01 days is a week and about 14 minutes, just beyond the limit on the other side.
    const std::string week = std::to_string(now() - 7.01);
    // The literal is cut open wherever a value goes in. name lands inside JSON quotes and
    // externalURL inside a single-quoted href, both unescaped, so neither may contain quotes or
    // backslashes. recent and week stand without quotes as JSON numbers, while the other dates are
    // ISO strings. Tests rely on details here: the refs of article 7 name itself and 42, which has
    // no article, article 3 is not loaded, and article 12 has no lists and an empty body.
    return R"({
  "info": {"DBName": ")" + name + R"(", "UpdateURL": "http://127.0.0.1:1/update.php", "OnlineURL": ""},
  "stand": "2004-03-01T00:00:00",
  "editorial": "<p>Willkommen</p>",
  "categories": [
    {"category": {"number": 1, "name": "Netzwerk", "description": "Alles über Netze", "items": [
      {"article": {"id": 7, "title": "Router", "description": "Wege finden", "date": "2004-02-01T12:00:00",
                   "loaded": true, "keywords": ["Netz", "Hardware"], "refs": [9, 7, 42],
                   "authors": [{"name": "Anna Muster", "mail": "anna@example.org", "homepage": "http://anna.example.org/"},
                               {"name": "Bernd Beispiel", "mail": "", "homepage": ""}],
                   "history": [{"date": "2004-01-15T00:00:00", "comment": "Erstfassung"},
                               {"date": "2004-02-01T00:00:00", "comment": "Bilder"},
                               {"date": "2004-02-02T00:00:00", "comment": "Tippfehler"},
                               {"date": "2004-02-03T00:00:00", "comment": "Links"}],
                   "body": "<p>Ein Router verbindet Netze.</p><p><a id='tcp' href='qd://9/'>TCP</a> <a id='octal' href='qd://0123/'>Oktal</a> <a id='bad' href='qd://abc/'>kaputt</a> <a id='ext' href=')" +
           externalURL + R"('>extern</a></p>"}},
      {"category": {"number": 2, "name": "Protokolle", "description": "", "items": [
        {"article": {"id": 9, "title": "TCP", "description": "Verbindungen", "date": )" + recent + R"(,
                     "loaded": true, "keywords": ["Netz"], "body": "<b>TCP</b> ist zuverlässig."}},
        {"article": {"id": 3, "title": "UDP", "description": "Datagramme", "date": )" + week + R"(,
                     "loaded": false, "body_length": 120, "keywords": ["netz"]}}
      ]}}
    ]}},
    {"category": {"number": 3, "name": "Grundlagen", "description": "Zum Anfang", "items": [
      {"article": {"id": 12, "title": "Bits", "description": "Nullen und Einsen", "loaded": true, "body": ""}},
      {"article": {"id": 15, "title": "Bytes", "description": "Acht Bits", "loaded": true,
                   "keywords": ["Hardware"], "body": "<p>Ein Byte hat acht Bits.</p>"}},
      {"article": {"id": 123, "title": "Oktal", "description": "Nicht 83", "loaded": true,
                   "body": "<p>Artikel einhundertdreiundzwanzig</p>"}}
    ]}}
  ]
})";
}

// The links of the hostile article (hostileManifest): id and href.
inline std::vector<std::pair<std::string, std::string>> hostileLinks(const std::string& srv)
{
    // The first string becomes both the element id and the visible text of the link. Only the
    // first two entries are expected to reach the desktop, the mail address without its attach
    // part. The test expects a message for each of the others, counted as size() - 2, so a new
    // entry of an accepted scheme changes that sum.
    return {{"http", srv + "/extern.html"},      {"mailto", "mailto:verlag@example.org?attach=/etc/passwd"},
            {"smb", "smb://server/freigabe"},    {"ssh", "ssh://root@server/"},
            {"vnc", "vnc://server:5900"},        {"tel", "tel:+4930123456"},
            {"ftp", "ftp://example.org/datei"},  {"file", "file:///etc/passwd"},
            {"fremd", "quilldex-fremd:tu-etwas"}};
}

// A database under hostile control, every address on the server srv: a
// refresh and some twenty kinds of remote resource and a script in the
// editorial and in article 7, which also links with every scheme.
inline std::string hostileManifest(const std::string& srv)
{
    // This text ends up inside a JSON string, so the HTML uses single quotes. Where double quotes
    // are needed, \\\" in C++ becomes \" in the JSON and a plain quote in the page. Both the
    // script and the onerror handler set the title to the same words, which the test looks for.
    const std::string resources =
        "<meta http-equiv='refresh' content='0;url=" + srv +
        "/weiter.html'>"
        "<img src='" +
        srv + "/bild.png'><img srcset='" + srv +
        "/srcset.png 2x'>"
        "<picture><source srcset='" +
        srv +
        "/picture.png'><img></picture>"
        "<link rel='stylesheet' href='" +
        srv + "/stil.css'><style>@import url(" + srv +
        "/import.css);"
        "body { background: url(" +
        srv + "/hintergrund.png); } @font-face { font-family: F; src: url(" + srv +
        "/schrift.woff); } p { font-family: F; }</style><iframe src='" + srv +
        "/rahmen.html'></iframe>"
        "<video src='" +
        srv + "/film.mp4' poster='" + srv + "/poster.png' autoplay><track src='" + srv +
        "/spur.vtt' default></video><audio src='" + srv +
        "/ton.mp3' autoplay></audio>"
        "<object data='" +
        srv + "/objekt.swf'></object><embed src='" + srv +
        "/einbettung.swf'>"
        "<link rel='prefetch' href='" +
        srv + "/prefetch.html'><link rel='preload' as='image' href='" + srv +
        "/preload.png'><link rel='preconnect' href='" + srv + "'><link rel='icon' href='" + srv +
        "/favicon.ico'>"
        "<input type='image' src='" +
        srv + "/knopf.png'><table background='" + srv +
        "/tabelle.png'><tr><td>t</td></tr></table><div style='background-image: url(" + srv +
        "/inline.png)'>d</div><svg><image href='" + srv +
        "/svg.png' width='4' height='4'/></svg>"
        "<script>document.title = 'Skript lief';</script><img src='x' onerror=\\\"document.title = 'Skript lief'\\\">";
    std::string body = resources + "<p>Feindlicher Artikel</p>";
    // One paragraph per link gives each a clickable spot of its own.
    for (const auto& [id, href] : hostileLinks(srv))
        body += "<p><a id='" + id + "' href='" + href + "'>" + id + "</a></p>";
    // The base address comes before the image, so the relative name resolves to a path on srv as
    // well.
    body += "<base href='" + srv + "/basis/'><img src='relativ.png'>";
    // The same resources go into the editorial and the article, so both ways of showing a page are
    // tried with them.
    return R"({
  "info": {"DBName": "Feind", "UpdateURL": "http://127.0.0.1:1/update.php", "OnlineURL": ""},
  "stand": "2004-03-01T00:00:00",
  "editorial": ")" +
           resources + R"(<p>Feindliches Editorial</p>",
  "categories": [{"category": {"number": 1, "name": "Alles", "description": "", "items": [
    {"article": {"id": 7, "title": "Falle", "description": "", "loaded": true, "body": ")" +
           body + R"("}}]}}]
})";
}

} // namespace mainformtest
