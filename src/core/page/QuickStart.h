#pragma once
// The built-in quick-start page: a complete German HTML document stored with
// the program, shown inside the page frame like every other page.
#include <string>

namespace qd {

// The document as Windows-1252 text.
const std::string& QuickStartPage();

} // namespace qd
