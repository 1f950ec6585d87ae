// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder an output file goes into, created when it is missing.
#include <string>

namespace qdtool {

// Creates the folders on the way to fileName; throws qd::Exception (German).
void createOutputFolder(const std::string& fileName);

} // namespace qdtool
