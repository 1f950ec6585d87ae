// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 text of a page into the database's Windows-1252.
#include <string>
#include <string_view>

namespace qdtool::import {

// Markup: a character Windows-1252 cannot hold becomes a numeric character
// reference, which the browser shows as the character. Malformed UTF-8
// becomes U+FFFD's reference. Adds the number of such characters to replaced.
std::string htmlToCp1252(std::string_view utf8, long& replaced);

// A plain text field (title, description, keyword): such a character
// becomes '?', since the field shows its bytes as they are.
std::string textToCp1252(std::string_view utf8, long& replaced);

} // namespace qdtool::import
