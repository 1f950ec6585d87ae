// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/HttpSettingsFromOptions.h"

#include <algorithm>

namespace qd {

HttpSettings HttpSettingsFromOptions(const TQDOptionen& options)
{
    HttpSettings settings;
    settings.UseProxy = options.UseProxy();
    settings.ProxyServer = options.ProxyServer();
    settings.ProxyPort = options.ProxyPort();
    // An odd value in the file is brought into range rather than refused.
    settings.Connections = std::clamp(options.MaxVerbindungen(), 1, kMaxConnections);
    return settings;
}

} // namespace qd
