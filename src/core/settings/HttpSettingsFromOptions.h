// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP client settings a settings store gives: what the viewer and the
// tool hand to the update client and the feedback post.
#include "core/settings/Options.h"
#include "core/update/HttpClient.h"

namespace qd {

// "UseProxy", "ProxyServer", "ProxyPort" and "MaxVerbindungen" (brought into
// 1..kMaxConnections) of the store; everything else at its default
// (redirects followed, the 30 s / 60 s timeouts).
HttpSettings HttpSettingsFromOptions(const TQDOptionen& options);

} // namespace qd
