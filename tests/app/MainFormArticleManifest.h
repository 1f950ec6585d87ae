/*
 * Builds the JSON text of the database that the article tests install. Most dates in it are fixed,
 * but articleManifest works out two from now(), one just inside and one just outside seven days,
 * so checks on new articles give the same result whenever the tests run. The tests compare ids,
 * titles, references and list rows literally, so a change to the text has to be matched there.
 */
#pragma once
// The database of the article tests: categories, a sub-category, articles
// with references, authors, history and links of every kind.
#include <QDateTime>
#include <string>

#include "core/text/DateTime.h"

namespace mainformtest {

// Local time in whole seconds, with the milliseconds left out. The result counts in days, which is
// why the callers subtract days and fractions of days from it.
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
    // 23 / 24 of a day is 23 hours, so this article is one hour short of seven days old and stays
    // new for an hour of test time.
    const std::string recent = std::to_string(now() - (6.0 + 23.0 / 24.0));
    // The extra 0.01 day is 14.4 minutes, so the article is past seven days from the start and
    // only gets older.
    const std::string week = std::to_string(now() - 7.01);
    // The arguments and the two numbers are pasted in without escaping, so name and externalURL
    // must not contain quotes or backslashes. The raw string ends at each )" and is reopened after
    // the inserted value. Reference 42 has no article here on purpose of the row with only a
    // number, and UDP is marked as not loaded and carries a length in place of a body.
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

} // namespace mainformtest
