#pragma once
// The HTTP client settings that come from the settings store.
#include "core/update/HttpClient.h"

namespace qd {

// "UseProxy", "ProxyServer", "ProxyPort" and "MaxVerbindungen" (brought
// into 1..kMaxConnections) of Optionen; everything else at its default
// (redirects followed, the 30 s / 60 s timeouts).
HttpSettings HttpSettingsFromOptions();

} // namespace qd
