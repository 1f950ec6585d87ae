#include "ToolHttpSettings.h"

namespace qdtool {

qd::HttpSettings toolHttpSettings() { return {}; }

} // namespace qdtool
