#pragma once
// The program's version: the number in the project's CMakeLists.txt and, in
// a build from a git checkout, the commit it was built from. Shown by
// "quilldex-tool --version" and the viewer's About dialog.
#include <string>

namespace qd {

// The version number alone, e.g. "0.1.0".
const char* ProgramVersionNumber();
// git's description of the commit in a build from a checkout, else "".
const char* ProgramCheckoutDescription();
// The number, followed in a build from a checkout by git's description of
// the commit in parentheses: "0.1.0" or "0.1.0 (6e6a173-dirty)".
std::string ProgramVersion();

} // namespace qd
