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
    return settings;
}

TQDUpdate::TQDUpdate(const std::string& databaseName) : TQDUpdate(databaseName, HttpSettingsFromOptions()) {}

} // namespace qd
