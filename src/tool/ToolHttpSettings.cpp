// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolHttpSettings.h"

#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"

namespace qdtool {

qd::HttpSettings toolHttpSettings()
{
    qd::Optionen().Load(); // the proxy of the program directory's "Optionen.ini"
    return qd::HttpSettingsFromOptions(qd::Optionen());
}

} // namespace qdtool
