// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows-1252 helpers. Every core text is a byte string in this code page;
// conversions to UTF-8 happen only where text leaves the core.
#include <optional>
#include <string>
#include <string_view>

namespace qd {

// Windows-1252 bytes -> UTF-8. Every byte maps to one code point (the five
// unassigned bytes to the C1 controls of the same value, as Windows does).
std::string cp1252ToUtf8(std::string_view text);

// UTF-8 -> Windows-1252; nullopt when a character has no Windows-1252 byte or
// the UTF-8 is malformed.
std::optional<std::string> utf8ToCp1252(std::string_view text);

// Converts a UTF-8 literal of our own source code (always representable).
std::string ansi(std::string_view utf8Literal);

// Length-preserving case mapping of the Windows-1252 letters (ä <-> Ä,
// š <-> Š, ÿ <-> Ÿ; ß and µ have no single-byte counterpart and stay).
char ansiUpper(char c);
char ansiLower(char c);
std::string ansiUpperCase(std::string_view text);
std::string ansiLowerCase(std::string_view text);

// Case-insensitive equality of two Windows-1252 texts.
bool ansiSameText(std::string_view a, std::string_view b);

} // namespace qd
