// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exception classes of the core. Every message is Windows-1252 text, like
// every other core string; the app and the tool convert it at their boundary.
#include <stdexcept>
#include <string>

namespace qd {

// Base of every runtime failure the core raises on purpose: damaged or
// missing files, refused transfers, settings that cannot be written.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Database files missing, incompatible, not installable or not replaceable.
class EQDDatabaseException : public Exception {
    using Exception::Exception;
};
// An article missing or not fetchable.
class EQDArticleException : public Exception {
    using Exception::Exception;
};
// An article whose data the database holds (its Loaded flag is set) but
// which cannot be read: the file is cut or the block garbled. Unlike data
// that were never downloaded, nothing can be fetched for it.
class EQDArticleDamaged : public EQDArticleException {
    using EQDArticleException::EQDArticleException;
};
// Settings cannot be written.
class QDOptionsException : public Exception {
    using Exception::Exception;
};
// Feedback not accepted.
class QDFeedbackException : public Exception {
    using Exception::Exception;
};

// A read that found fewer bytes than it needs.
class EReadError : public Exception {
public:
    EReadError();
};
// A write that could not store all its bytes; with the system's reason when
// there is one (a full disk: "Auf dem Datenträger ist nicht genug Platz.").
class EWriteError : public Exception {
public:
    explicit EWriteError(int error = 0);
    int Error() const { return error_; }

private:
    int error_;
};
// A file that exists but cannot be opened in the requested mode.
class EFOpenError : public Exception {
public:
    EFOpenError(const std::string& fileName, const std::string& reason);
};
// Corrupt zlib input; carries zlib's own error text.
class EZDecompressionError : public Exception {
    using Exception::Exception;
};

// A violated precondition: a programming error, raised also in release builds.
// It has a base of its own, so that the catch blocks for runtime failures
// (Exception) never take it for a damaged file or a failed transfer; it
// travels up to the outermost handler like any other std::exception.
class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(const std::string& text, const std::string& unit);
};

// Ends an action without any message (the caller swallows it).
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation abgebrochen") {}
};

// Throws EAssertionFailed with the German text when the condition is false.
inline void qdAssert(bool condition, const char* text, const char* unit)
{
    if (!condition) throw EAssertionFailed(text, unit);
}

} // namespace qd
