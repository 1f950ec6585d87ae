// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFolder.h"

#include <filesystem>

#include "core/Exceptions.h"
#include "core/SystemError.h"

namespace qdtool {

void createOutputFolder(const std::string& fileName)
{
    // Only the part before the file name counts: "out/a/x.db" yields "out/a", a bare "x.db" yields
    // an empty path and needs no folder.
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) return;
    std::error_code error;
    // The error_code overload reports failure without throwing; folders that already exist are no
    // error.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw qd::Exception("Der Ordner '" + folder.string() +
                            "' kann nicht angelegt werden: " + qd::systemErrorText(error.value()));
}

} // namespace qdtool
