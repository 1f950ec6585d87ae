#include <algorithm>

#include "core/settings/Options.h"
#include "core/update/HttpSettingsFromOptions.h"
#include "core/update/QDUpdate.h"

namespace qd {

HttpSettings HttpSettingsFromOptions()
{
    const TQDOptionen& options = Optionen();
    HttpSettings settings;
    settings.UseProxy = options.UseProxy();
    settings.ProxyServer = options.ProxyServer();
    settings.ProxyPort = options.ProxyPort();
    // An odd value in the file is brought into range rather than refused.
    settings.Connections = std::clamp(options.MaxVerbindungen(), 1, kMaxConnections);
    return settings;
}

TQDUpdate::TQDUpdate(const std::string& databaseName) : TQDUpdate(databaseName, HttpSettingsFromOptions()) {}

} // namespace qd
