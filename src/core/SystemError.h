// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's error codes in the user's language: the messages of the core
// are German, and the C library speaks English in the environments the
// program mostly runs in.
#include <string>

namespace qd {

// The German text of an errno value (Windows-1252); the C library's own text,
// decoded from the locale's encoding, for codes that reach a user too rarely
// to have one of ours.
std::string systemErrorText(int error);

// text in the encoding codeset (as nl_langinfo(CODESET) names it) as
// Windows-1252; a character without a Windows-1252 byte is transliterated.
// When the encoding is unknown or the text is not valid in it, its
// non-ASCII bytes become '?'.
std::string localeTextToCp1252(const std::string& text, const char* codeset);

} // namespace qd
