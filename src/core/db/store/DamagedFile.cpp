// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/store/DamagedFile.h"

#include <ctime>

#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

std::string today()
{
    // localtime_r fills the caller's own struct, so no shared buffer is involved. The text is ten
    // characters and a terminator, such as "2024-03-09", and fits the 16 bytes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

std::string KeepDamagedFile(const std::string& fileName)
{
    const std::string base = fileName + ansi(".beschädigt-") + today();
    // The first copy of a day gets no number, the second "-2", and the last name tried ends in
    // "-999". A taken name moves on to the next number, but a failed copy ends the search at once
    // and reports the system's reason.
    for (int n = 1; n < 1000; ++n) {
        std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
        if (fileExists(kept)) continue;
        // Without replacing: a copy made at the same moment by another
        // viewer is never overwritten either.
        const std::string reason = copyFileAtomically(fileName, kept, false);
        if (reason.empty()) return kept;
        std::string message = "Die Datei '" + fileName;
        message += ansi("' ist beschädigt und konnte nicht als '");
        message += kept;
        message += ansi("' aufbewahrt werden; sie bleibt unverändert.\r\n\r\n");
        message += reason;
        throw Exception(message);
    }
    // Reached only when all 999 names of the day are taken.
    throw Exception("Die Datei '" + fileName +
                    ansi("' ist beschädigt; für eine Kopie ist kein freier Name mehr da. Sie bleibt unverändert."));
}

// content is set after "mit Ihren", so it must be a plural that fits there, such as "Notizen".
std::string damagedFileKeptMessage(const std::string& content, const std::string& fileName, const std::string& keptName)
{
    return "Die Datei '" + fileName + ansi("' mit Ihren ") + content +
           ansi(" war beschädigt. Sie wurde unverändert als '") + keptName +
           ansi("' aufbewahrt; alle noch lesbaren Einträge wurden übernommen.");
}

} // namespace qd
