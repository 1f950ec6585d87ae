// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP client settings of the tool's update commands.
#include "core/update/HttpClient.h"

namespace qdtool {

// The proxy of the program directory's settings file.
qd::HttpSettings toolHttpSettings();

} // namespace qdtool
