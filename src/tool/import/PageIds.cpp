// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/PageIds.h"

#include <sstream>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool::import {
namespace {

// Keeps page ids stable between editions through a small text file. load fills previous_ and
// raises next_ above every id it reads, assign reuses a previous id or takes next_, and save
// writes only what assign handed out. A page that is gone therefore drops out of the file, while
// next_ still keeps its id from being given again.
[[noreturn]] void damaged(const std::string& fileName, size_t line)
{
    throw qd::Exception(qd::ansi("Die ID-Zuordnung '") + fileName + qd::ansi("' ist in Zeile ") + std::to_string(line) +
                        qd::ansi(" beschädigt"));
}

} // namespace

PageIds PageIds::load(const std::string& fileName)
{
    const auto content = qd::readWholeFile(fileName);
    if (!content)
        throw qd::Exception(qd::ansi("Die ID-Zuordnung '") + fileName +
                            qd::ansi("' der vorigen Ausgabe fehlt; ohne sie bekämen alle Seiten neue IDs"));
    PageIds ids;
    std::istringstream in(*content);
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        if (line.rfind("next ", 0) == 0) {
            const auto next = qd::ParseInteger(line.substr(5));
            if (!next || *next < 1) damaged(fileName, number);
            // Taking the maximum here and below makes the order of lines irrelevant: "next 12"
            // together with an entry for id 12 gives 13.
            ids.next_ = std::max(ids.next_, *next);
            continue;
        }
        const auto tab = line.find('\t');
        const auto id = tab == std::string::npos ? std::nullopt : qd::ParseInteger(line.substr(0, tab));
        // A line without a tab has no id and stops at the first test, so tab + 1 is computed only
        // for a real tab. INT32_MAX is refused because the next line but one adds 1 to the id.
        if (!id || *id < 1 || *id >= INT32_MAX || tab + 1 == line.size()) damaged(fileName, number);
        ids.previous_[line.substr(tab + 1)] = *id;
        ids.next_ = std::max(ids.next_, *id + 1);
    }
    return ids;
}

void PageIds::save(const std::string& fileName) const
{
    std::string text = "next " + std::to_string(next_) + "\n";
    for (const auto& [path, id] : assigned_) text += std::to_string(id) + "\t" + path + "\n";
    qd::writeFileAtomically(fileName, text);
}

int32_t PageIds::assign(const std::string& path)
{
    // 0 can stand for "new" because load accepts no id below 1 and next_ starts at 1.
    int32_t id = previous(path);
    if (id == 0) {
        if (next_ == INT32_MAX) throw qd::Exception(qd::ansi("Keine freien Artikel-IDs mehr"));
        id = next_++;
    }
    assigned_[path] = id;
    return id;
}

int32_t PageIds::previous(const std::string& path) const
{
    const auto it = previous_.find(path);
    return it == previous_.end() ? 0 : it->second;
}

} // namespace qdtool::import
