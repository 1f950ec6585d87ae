#include "NginxConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>

#include "EditionExport.h"
#include "ToolCommand.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

// Only characters that need no quoting in nginx's syntax reach the file.
bool isAddress(const std::string& value)
{
    // The first form has no colon, so an IPv6 address needs its brackets. Five digits still let
    // 99999 through, hence the range check below.
    static const std::regex form(R"(^([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\]):([0-9]{1,5})$)");
    std::smatch match;
    if (!std::regex_match(value, match, form)) return false;
    const auto port = qd::ParseInteger(match[2].str());
    return port && *port >= 1 && *port <= 65535;
}

// An absolute path of plain segments; "." and ".." would never match a
// request, since nginx resolves them first.
bool isLocation(const std::string& value)
{
    static const std::regex form(R"(^(/[A-Za-z0-9._~-]+)+$)");
    if (!std::regex_match(value, form)) return false;
    // The added slash exposes a dot segment at the end too: "/a/.." becomes "/a/../" and is
    // refused, while "/a..b" passes.
    const std::string segments = value + "/";
    return segments.find("/./") == std::string::npos && segments.find("/../") == std::string::npos;
}

// A comment line never ends early: control characters become '?'.
std::string commentText(const std::string& text)
{
    std::string out;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // become '?'.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out;
}

// A suffix that keeps the names of several exports in one nginx apart: the
// FNV-1a hash of the site's address and path (nginx allows capture names of
// 32 characters at most).
std::string siteSuffix(const NginxSite& site)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : site.Listen + site.Location) hash = (hash ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return hex;
}

} // namespace

void checkNginxSite(const NginxSite& site)
{
    if (!isAddress(site.Listen)) throw UsageError{"--listen erwartet ADRESSE:PORT, nicht '" + site.Listen + "'"};
    if (!isLocation(site.Location))
        throw UsageError{"--location erwartet einen Pfad wie /update.php, nicht '" + site.Location + "'"};
    if (!site.FeedbackBackend.empty() && !isAddress(site.FeedbackBackend))
        throw UsageError{"--feedback erwartet ADRESSE:PORT, nicht '" + site.FeedbackBackend + "'"};
}

bool isServableRoot(const std::string& path)
{
    // Inside double quotes nginx still expands '$' and takes '\\' as an escape.
    return !path.empty() && path.front() == '/' &&
           std::none_of(path.begin(), path.end(), [](char c) {
               return c == '$' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
           });
}

std::string nginxServerBlock(const NginxSite& site, const std::string& root, const std::string& databaseName)
{
    const std::string suffix = siteSuffix(site);
    const std::string answer = "$quilldex_answer_" + suffix;
    const std::string id = "quilldex_id_" + suffix; // a capture name
    const std::string feedback = "/.quilldex-feedback-" + suffix;

    std::string c;
    c += "# Update service of the database '" + commentText(utf8(databaseName)) + "', written by quilldex-tool export.\n";
    c += "# Include this file in the http block of nginx. The answers are files below\n";
    c += "# " + commentText(root) + ", a symbolic link that the next export switches in one step.\n\n";
    c += "map $args " + answer + " {\n";
    c += "    default \"\";\n";
    c += "    \"~^kat=update&date=-?[0-9]{1,10}$\" /" + std::string(kCheckFile) + ";\n";
    c += "    \"~^kat=getdbname$\" /" + std::string(kNameFile) + ";\n";
    c += "    \"~^kat=update&getheader=1$\" /" + std::string(kHeaderFile) + ";\n";
    c += "    \"~^kat=update&getartikelinfos=(?<" + id + ">-?[0-9]{1,10})$\" /" + std::string(kArticlesDir) + "/$" +
         id + ";\n";
    c += "}\n\n";
    c += "server {\n";
    c += "    listen " + site.Listen + ";\n";
    c += "    root \"" + root + "\";\n";
    c += "    types { }\n";
    c += "    default_type application/octet-stream;\n";
    // A remark of 64 KB, encoded, and the other fields of a feedback post.
    c += "    client_max_body_size 65k;\n";
    c += "    # A new edition must reach the readers at once, also through caches.\n";
    c += "    add_header Cache-Control no-cache;\n\n";
    c += "    location = " + site.Location + " {\n";
    if (!site.FeedbackBackend.empty())
        c += "        if ($request_method = POST) {\n"
             "            rewrite ^ " + feedback + " last;\n"
             "        }\n";
    c += "        try_files " + answer + " =404;\n";
    c += "    }\n";
    if (!site.FeedbackBackend.empty()) {
        c += "\n    # The feedback post, to quilldex-tool serve --feedback-only.\n";
        c += "    location = " + feedback + " {\n";
        c += "        internal;\n";
        c += "        proxy_pass http://" + site.FeedbackBackend + site.Location + ";\n";
        c += "        proxy_set_header Host $host;\n";
        c += "        proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n";
        c += "    }\n";
    }
    c += "\n    location / {\n";
    c += "        return 404;\n";
    c += "    }\n";
    c += "}\n";
    return c;
}

} // namespace qdtool
