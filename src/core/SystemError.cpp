#include "core/SystemError.h"

#include <cerrno>
#include <cstring>

#include "core/text/Cp1252.h"

namespace qd {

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
    default: return std::strerror(error);
    }
    return ansi(text);
}

} // namespace qd
