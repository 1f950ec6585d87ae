#pragma once
// Small file-system helpers shared by the writers of the core.
#include <optional>
#include <string>

#include "core/Exceptions.h"

namespace qd {

// A file that could not be put in place of another; Reason() is the
// system's text alone.
class EFileReplaceError : public Exception {
public:
    EFileReplaceError(const std::string& to, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

bool directoryExists(const std::string& path);

// The whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& fileName);

// Flushes `from` to the disk and renames it over `to` in one step, so a
// reader sees either the old or the new file. Throws EFileReplaceError;
// `to` is untouched then.
void replaceFileAtomically(const std::string& from, const std::string& to);

// Writes bytes to a temporary beside fileName, then replaces fileName.
void writeFileAtomically(const std::string& fileName, const std::string& bytes);

// Copies `from` to a temporary beside `to`, flushes it to the disk and renames
// it to `to`, so `to` is either as before or the complete copy. Without
// replace an existing `to` makes the copy fail. Returns the system's reason
// for a failure (the temporary is gone then), empty after success.
std::string copyFileAtomically(const std::string& from, const std::string& to, bool replace);

} // namespace qd
