#pragma once
// The HTTP client settings that come from the settings store.
#include "core/update/HttpClient.h"

namespace qd {

// "UseProxy", "ProxyServer" and "ProxyPort" of Optionen; everything else at
// its default (redirects followed, the 30 s / 60 s timeouts).
HttpSettings HttpSettingsFromOptions();

} // namespace qd
