#include "ToolHttpSettings.h"

#include "core/settings/Options.h"
#include "core/update/HttpSettingsFromOptions.h"

namespace qdtool {

qd::HttpSettings toolHttpSettings()
{
    qd::Optionen().Load(); // the proxy of the program directory's "Optionen.ini"
    return qd::HttpSettingsFromOptions();
}

} // namespace qdtool
