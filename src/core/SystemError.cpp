// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemError.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <memory>

#include "core/text/Cp1252.h"

namespace qd {
namespace {

// The C library's own text for a code our table lacks, in the locale's
// encoding (UTF-8 under a UTF-8 locale).
std::string libraryText(int error)
{
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer); // the GNU variant: returns the text
}

} // namespace

std::string localeTextToCp1252(const std::string& text, const char* codeset)
{
    const iconv_t opened = ::iconv_open("WINDOWS-1252//TRANSLIT", codeset);
    // iconv_open reports failure as (iconv_t)-1.
    if (opened != reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        const std::unique_ptr<void, int (*)(iconv_t)> converter(opened, ::iconv_close);
        std::string out(text.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* to = out.data();
        size_t outLeft = out.size();
        if (::iconv(converter.get(), &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1)) {
            out.resize(out.size() - outLeft);
            return out;
        }
    }
    // Nothing to convert with: what is plain ASCII is certain, the rest is not.
    std::string ascii;
    for (const char c : text) ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return ascii;
}

std::string systemErrorText(int error)
{
    const char* text = nullptr;
    switch (error) {
    case ENOSPC: text = "Auf dem Datenträger ist nicht genug Platz."; break;
    case EDQUOT: text = "Das Speicherkontingent auf dem Datenträger ist erschöpft."; break;
    case EFBIG: text = "Die Datei ist zu groß."; break;
    case EACCES:
    case EPERM: text = "Zugriff verweigert."; break;
    case ENOENT: text = "Die Datei oder das Verzeichnis existiert nicht."; break;
    case EEXIST: text = "Die Datei existiert bereits."; break;
    case EISDIR: text = "Es handelt sich um ein Verzeichnis."; break;
    case ENOTDIR: text = "Ein Teil des Pfades ist kein Verzeichnis."; break;
    case ENOTEMPTY: text = "Das Verzeichnis ist nicht leer."; break;
    case EROFS: text = "Der Datenträger ist schreibgeschützt."; break;
    case EIO: text = "Ein-/Ausgabefehler des Datenträgers."; break;
    case EBUSY: text = "Die Datei wird gerade verwendet."; break;
    case EMFILE:
    case ENFILE: text = "Zu viele geöffnete Dateien."; break;
    case ENAMETOOLONG: text = "Der Dateiname ist zu lang."; break;
    case EXDEV: text = "Die Datei kann nicht auf einen anderen Datenträger verschoben werden."; break;
    case ENOMEM: text = "Nicht genug Arbeitsspeicher."; break;
    default: return localeTextToCp1252(libraryText(error), ::nl_langinfo(CODESET));
    }
    return ansi(text);
}

} // namespace qd
