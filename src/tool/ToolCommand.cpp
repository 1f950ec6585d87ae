/*
 * Keeps the table in which the subcommands register, takes their arguments apart and converts text
 * between Windows-1252 and UTF-8. A command first takes its options and flags out of an ArgReader
 * and then asks positional() for the rest; asked earlier, it would refuse options not yet taken.
 * Arguments that do not fit end in a UsageError.
 */
#include "ToolCommand.h"

#include <algorithm>

#include "core/text/Cp1252.h"

namespace qdtool {

std::vector<ToolCommand>& toolCommands()
{
    // Built on first use, so registrations from static objects in other source files find the
    // table ready in whatever order they run.
    static std::vector<ToolCommand> commands;
    return commands;
}

ToolCommandRegistration::ToolCommandRegistration(ToolCommand command)
{
    toolCommands().push_back(std::move(command));
}

ArgReader::ArgReader(const Args& args) : args_(args) {}

std::string ArgReader::option(const std::string& name, const std::string& fallback)
{
    const auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return fallback;
    if (it + 1 == args_.end()) throw UsageError{name + " braucht einen Wert"};
    // Copied before erase, which invalidates the iterators. Only the first occurrence goes; a
    // repeated option stays behind for positional() to refuse.
    std::string value = *(it + 1);
    args_.erase(it, it + 2);
    return value;
}

bool ArgReader::flag(const std::string& name)
{
    const auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return false;
    args_.erase(it);
    return true;
}

Args ArgReader::positional() const
{
    // A lone "--" and single-dash arguments such as "-5" pass as positional.
    for (const std::string& a : args_)
        if (a.size() > 2 && a.rfind("--", 0) == 0) throw UsageError{"Unbekannte Option " + a};
    return args_;
}

std::string utf8(const std::string& cp1252) { return qd::cp1252ToUtf8(cp1252); }

std::string terminalText(const std::string& cp1252)
{
    std::string shown;
    shown.reserve(cp1252.size());
    for (size_t i = 0; i < cp1252.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp1252[i]);
        if (c == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n') continue;
        // The five bytes Windows-1252 leaves undefined stand for C1 controls.
        const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if ((c >= 0x20 && c != 0x7F && !undefined) || c == '\n' || c == '\t') {
            shown += static_cast<char>(c);
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        // The high four bits give the first digit, the low four the second: 0x9D becomes "\x9d".
        shown += "\\x";
        shown += digits[c >> 4];
        shown += digits[c & 15];
    }
    // Converted only after the check, because bytes such as 0x81 also occur inside ordinary UTF-8
    // sequences.
    return utf8(shown);
}

std::string fromUtf8Argument(const std::string& text, const std::string& what)
{
    auto converted = qd::utf8ToCp1252(text);
    if (!converted) throw UsageError{what + " enthält Zeichen, die Windows-1252 nicht darstellen kann"};
    return *converted;
}

} // namespace qdtool
