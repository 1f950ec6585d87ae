#pragma once
// The system's error codes in the user's language: the messages of the core
// are German, and the C library speaks English in the environments the
// program mostly runs in.
#include <string>

namespace qd {

// The German text of an errno value (Windows-1252); the C library's own text
// for codes that reach a user too rarely to have one of ours.
std::string systemErrorText(int error);

} // namespace qd
