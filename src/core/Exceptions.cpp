/*
 * Assembles the message texts of those exceptions that need more than a plain string passed
 * through.
 */
#include "core/Exceptions.h"

#include "core/SystemError.h"
#include "core/text/Cp1252.h"

namespace qd {

EReadError::EReadError() : Exception("Stream-Lesefehler") {}

// An error of 0 means no system reason is known and leaves the bare message; any other code has
// its system text appended.
EWriteError::EWriteError(int error)
    : Exception(error ? "Stream-Schreibfehler: " + systemErrorText(error) : std::string("Stream-Schreibfehler")),
      error_(error)
{
}

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : Exception(ansi("Datei '") + fileName + ansi("' kann nicht geöffnet werden. ") + reason)
{
}

EAssertionFailed::EAssertionFailed(const std::string& text, const std::string& unit)
    : std::logic_error(text + " (" + unit + ")")
{
}

} // namespace qd
