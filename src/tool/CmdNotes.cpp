// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool notes [--dir PROGRAMDIR] DB get ID | set ID TEXT | export
// Reads and writes the user's notes of an installed database. TEXT and the
// output are UTF-8; the notes file holds Windows-1252 with CR LF line breaks,
// which get and set turn into and from plain LF. export gives every note as
// stored, as JSON.
#include <iostream>
#include <nlohmann/json.hpp>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/db/store/ArticleNotice.h"

namespace qdtool {
namespace {

std::string toCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string toLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

int exportNotes(const std::string& db)
{
    qd::TQDArticleNotice notes(db);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (const qd::TQDIndexList* table = notes.IndexList()) {
        for (const qd::TIndexListEntry& entry : table->entries())
            list.push_back({{"id", entry.ID}, {"text", utf8(notes.GetNotice(entry.ID))}});
    }
    nlohmann::ordered_json out;
    out["database"] = utf8(db);
    out["notes"] = std::move(list);
    std::cout << out.dump(2) << "\n";
    return 0;
}

// notes DB get ID
int printNote(const Args& rest)
{
    const int32_t id = articleIdArgument(rest[2]);
    qd::TQDArticleNotice notes(installedDatabaseArgument(rest[0]));
    std::cout << utf8(toLf(notes.GetNotice(id)));
    return 0;
}

// notes DB set ID TEXT
int saveNote(const Args& rest)
{
    const int32_t id = articleIdArgument(rest[2]);
    const std::string text = toCrLf(fromUtf8Argument(rest[3], "Der Text"));
    qd::TQDArticleNotice notes(installedDatabaseArgument(rest[0]));
    notes.SaveNotice(id, text);
    if (!notes.KeptDamagedMessage().empty()) std::cerr << utf8(notes.KeptDamagedMessage()) << "\n";
    return 0;
}

int runNotes(const Args& args)
{
    return runDatabaseAction(args,
                             {
                                 {"export", 0, "export erwartet keine weiteren Argumente",
                                  [](const Args& rest) { return exportNotes(installedDatabaseArgument(rest[0])); }},
                                 {"get", 1, "get braucht eine Artikel-ID", printNote},
                                 {"set", 2, "set braucht eine Artikel-ID und den Text", saveNote},
                             });
}

const ToolCommandRegistration registration({"notes", "notes [--dir PROGRAMDIR] DB get ID | set ID TEXT | export",
                                            runNotes});

} // namespace
} // namespace qdtool
