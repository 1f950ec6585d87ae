#pragma once
// The command table of quilldex-tool. Every subcommand lives in its own
// Cmd*.cpp and registers itself with a static ToolCommandRegistration.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qdtool {

using Args = std::vector<std::string>;

struct ToolCommand {
    std::string name;
    std::string usage; // one line, shown by "quilldex-tool help"
    std::function<int(const Args&)> run;
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(ToolCommand command);
};

// Raised for wrong arguments; main prints the message and the usage.
struct UsageError {
    std::string message;
};

// Small argument helpers shared by the commands.
class ArgReader {
public:
    explicit ArgReader(const Args& args);
    // Removes "--name VALUE" and returns VALUE, or the fallback.
    std::string option(const std::string& name, const std::string& fallback = "");
    // Removes "--name" and returns whether it was there.
    bool flag(const std::string& name);
    // The remaining positional arguments; unknown "--" options are an error.
    Args positional() const;

private:
    Args args_;
};

// Core texts are Windows-1252; the terminal speaks UTF-8.
std::string utf8(const std::string& cp1252);
// The same for a line printed to the terminal that holds text from outside
// (a server's or a database's): control characters other than line breaks
// and tabs are shown escaped ("\x1b"), so they cannot steer the terminal; a
// CR LF pair becomes one line break.
std::string terminalText(const std::string& cp1252);
// A UTF-8 argument as Windows-1252; UsageError naming the argument otherwise.
std::string fromUtf8Argument(const std::string& text, const std::string& what);

} // namespace qdtool
