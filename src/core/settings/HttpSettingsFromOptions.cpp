#include "core/settings/HttpSettingsFromOptions.h"

namespace qd {

HttpSettings HttpSettingsFromOptions(const TQDOptionen& options)
{
    HttpSettings settings;
    settings.UseProxy = options.UseProxy();
    settings.ProxyServer = options.ProxyServer();
    settings.ProxyPort = options.ProxyPort();
    return settings;
}

} // namespace qd
