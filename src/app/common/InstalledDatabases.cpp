// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/InstalledDatabases.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <set>

#include "common/Application.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"

namespace {

// The problems named so far in this run: a menu rebuilt after an install
// does not name them again.
std::set<std::string>& namedProblems()
{
    static std::set<std::string> named;
    return named;
}

void nameOnce(const std::vector<std::string>& problems)
{
    QStringList fresh;
    for (const std::string& problem : problems)
        if (namedProblems().insert(problem).second) fresh.push_back(toQt(problem));
    if (fresh.isEmpty()) return;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [fresh] { prompt().error(QuilldexApplication::title(), fresh.join(QStringLiteral("\n\n"))); });
}

} // namespace

std::vector<std::string> InstalledDatabases()
{
    std::vector<std::string> names;
    std::vector<std::string> problems;
    qd::GetInstalledDatabases(names, [&problems](const std::string& message) { problems.push_back(message); });
    nameOnce(problems);
    return names;
}
