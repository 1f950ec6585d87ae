// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The article id of every page, by its path below the source folder. It lies
// beside the database as DB.ids, so the next edition gives each page the id
// it had: readers' notes, favourites and links keep pointing at it, and an
// update fetches only what changed.
//
// The file is text: one line "next N" (the lowest id never given, so a
// removed page's id is not given to another) and one line "ID<TAB>PATH" per page.
#include <cstdint>
#include <map>
#include <string>

namespace qdtool::import {

class PageIds {
public:
    // Throws qd::Exception (German) when the file is missing or damaged.
    static PageIds load(const std::string& fileName);
    void save(const std::string& fileName) const;

    // The page's id: the one it had, or the next new one.
    int32_t assign(const std::string& path);
    // The id the page had in the loaded file, 0 when it is new.
    int32_t previous(const std::string& path) const;

    static std::string fileFor(const std::string& databaseFile) { return databaseFile + ".ids"; }

private:
    std::map<std::string, int32_t> previous_;
    std::map<std::string, int32_t> assigned_;
    int32_t next_ = 1;
};

} // namespace qdtool::import
