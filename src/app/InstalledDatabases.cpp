/*
 * Hands out the installed names by value and sends messages raised during the scan to the
 * application's error box.
 */
#include "InstalledDatabases.h"

#include "Application.h"
#include "Prompt.h"
#include "QtText.h"
#include "core/db/Paths.h"

std::vector<std::string> InstalledDatabases()
{
    std::vector<std::string> names;
    qd::GetInstalledDatabases(names, [](const std::string& message) {
        prompt().error(QuilldexApplication::title(), toQt(message));
    });
    return names;
}
