/*
 * Holds the German quick-start document as one raw string literal and hands it out as a string in
 * the encoding the page code works with. The literal is passed through ansi on the first call of
 * QuickStartPage, and later calls get the same stored string. Because the literal is raw, quotes
 * and line breaks stand in it unescaped, but a closing parenthesis directly followed by a double
 * quote would end it early.
 */
#include "core/page/QuickStart.h"

#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Written here in UTF-8 and converted once; every character is in Windows-1252.
constexpr const char* kQuickStart = R"(<html>
<head>
<title>Quilldex - Schnelleinstieg</title>
</head>
<body>
<h1>Quilldex</h1>
<h2>Schnelleinstieg</h2>
<p>Mit Quilldex lesen Sie die Datenbanken des Quilldex Networks: Wissenssammlungen zu einem Thema,
die ein Herausgeber zusammenstellt und über das Internet aktuell hält. Jede Datenbank gliedert ihre
Artikel in Kategorien; Sie können darin blättern, suchen, Notizen anlegen und Artikel als Favoriten
merken.</p>

<h3>Installation einer Datenbank</h3>
<p>Über &quot;Datenbanken|Neue Datenbank installieren...&quot; installieren Sie eine Datenbank
entweder aus einer Datenbankdatei (&quot;Articles.db&quot;) auf Ihrem Rechner oder direkt vom Server
ihres Herausgebers. Jede installierte Datenbank erscheint danach im Menü &quot;Datenbanken&quot; und
lässt sich dort mit einem Klick öffnen.</p>

<h3>Präsentationen der Tipps</h3>
<p>Links sehen Sie den Baum der Datenbank mit ihren Haupt- und Unterkategorien und darin die Artikel.
Ein Klick auf einen Artikel zeigt ihn rechts an. Die Artikel sind HTML-Seiten und werden vom
eingebauten Browser dargestellt. Unter &quot;Extras|Optionen...&quot; können Sie eine CSS-Datei
wählen, die das Aussehen der Artikel bestimmt.</p>
<p>In den Artikeln werden vor allem die Elemente <code>p</code>, <code>h1</code> bis <code>h4</code>
und <code>pre</code> verwendet; Suchbegriffe werden mit der Klasse <code>highlight</code>
hervorgehoben.</p>

<h3>Aktualisierungen der Datenbank</h3>
<p>Mit &quot;Update|Internet-Update...&quot; holen Sie neue und geänderte Artikel vom Server des
Herausgebers; unveränderte Artikel bleiben erhalten. Haben Sie eine neuere &quot;Articles.db&quot;
auf der Festplatte, bringen Sie die Datenbank mit &quot;Update|Datenbankdatei aktualisieren...&quot;
auf ihren Stand.</p>

<h3>Suchfunktion</h3>
<p>Auf der Seite &quot;Suchen&quot; durchsuchen Sie die geöffnete Datenbank. Geben Sie einen
Suchbegriff ein und klicken Sie auf &quot;Suchen&quot;; die gefundenen Artikel erscheinen in der
Liste darunter.</p>
<h4>Suchbereich</h4>
<p>Wählen Sie, ob im Titel, in der Beschreibung und im Text der Artikel gesucht wird.</p>
<h4>Suchlogik</h4>
<ul>
<li><b>Keine</b>: Der Suchbegriff wird als Ganzes gesucht, so wie Sie ihn eingegeben haben.</li>
<li><b>Oder-Verknüpfung</b>: Ein Artikel wird gefunden, wenn er eines der Wörter enthält.</li>
<li><b>Und-Verknüpfung</b>: Ein Artikel wird gefunden, wenn er alle Wörter enthält.</li>
</ul>
<p>Bei der Oder- und der Und-Verknüpfung trennt das Leerzeichen die Wörter.</p>
<h4>Suchoptionen</h4>
<p>Die Suche kann die Groß- und Kleinschreibung ignorieren, nur ganze Wörter finden und die
Ergebnisse nach der Anzahl der Treffer sortieren. Ist &quot;Lösche Ergebnisse&quot; ausgeschaltet,
werden neue Treffer an die Liste angehängt, und mit &quot;Nur in Ergebnissen suchen&quot;
verfeinern Sie eine vorherige Suche.</p>

<h3>Favoriten</h3>
<p>Klicken Sie mit der rechten Maustaste auf einen Artikel im Baum, um ihn zu Ihren Favoriten
hinzuzufügen. Über das Menü &quot;Favoriten&quot; rufen Sie ihn später direkt auf; unter
&quot;Favoriten|Favoriten verwalten...&quot; ordnen und löschen Sie Ihre Favoriten.</p>
</body>
</html>
)";

} // namespace

// Takes no settings and adds no frame; the caller gets the bare document. The conversion matters
// for the umlauts: ü takes two bytes in UTF-8, C3 BC, but the single byte FC in Windows-1252, and
// the document's head names no character set that would tell the two apart.
const std::string& QuickStartPage()
{
    // A function-local static is initialised when control first gets here, and the language makes
    // other threads wait until that is done. If the conversion throws, the string counts as not
    // initialised and the next call tries again.
    static const std::string page = ansi(kQuickStart);
    // The reference stays valid until the statics are destroyed at program exit, so callers
    // needn't copy the text.
    return page;
}

} // namespace qd
