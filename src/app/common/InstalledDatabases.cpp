/*
 * Fetches the installed database names from the core and turns each message it reports into an
 * error box.
 */
#include "common/InstalledDatabases.h"

#include "common/Application.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"

std::vector<std::string> InstalledDatabases()
{
    std::vector<std::string> names;
    qd::GetInstalledDatabases(names, [](const std::string& message) {
        prompt().error(QuilldexApplication::title(), toQt(message));
    });
    return names;
}
