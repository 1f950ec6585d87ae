// quilldex-tool: the command line for publishers and power users.
#include <algorithm>
#include <iostream>

#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/Version.h"

namespace {

// Looks up the first argument in the command table and runs the matching entry with the remaining
// arguments. Help and version requests are answered before the lookup. The exit code is the
// command's own result, 2 for a wrong call and 1 for a failure while running. Requested help goes
// to standard output, while usage shown because of a mistake goes to standard error.
void printUsage(std::ostream& out)
{
    out << "Aufruf: quilldex-tool BEFEHL [ARGUMENTE]\n";
    for (const auto& command : qdtool::toolCommands()) out << "  quilldex-tool " << command.usage << "\n";
}

bool asksForHelp(const qdtool::Args& args) { return std::find(args.begin(), args.end(), "--help") != args.end(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
        printUsage(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    if (std::string(argv[1]) == "--version") {
        std::cout << "quilldex-tool " << qd::ProgramVersion() << "\n";
        return 0;
    }
    const std::string name = argv[1];
    const qdtool::Args args(argv + 2, argv + argc);
    for (const auto& command : qdtool::toolCommands()) {
        if (command.name != name) continue;
        // Checked before the command runs, so --help in any position wins over other arguments,
        // even wrong ones.
        if (asksForHelp(args)) {
            std::cout << "Aufruf: quilldex-tool " << command.usage << "\n";
            return 0;
        }
        // Exceptions end here and become exit codes; only a usage error repeats the command's
        // syntax.
        try {
            return command.run(args);
        } catch (const qdtool::UsageError& e) {
            std::cerr << "quilldex-tool " << name << ": " << e.message << "\n"
                      << "Aufruf: quilldex-tool " << command.usage << "\n";
            return 2;
        } catch (const qd::Exception& e) {
            std::cerr << qdtool::terminalText(e.what()) << "\n";
            return 1;
        } catch (const qd::EAssertionFailed& e) {
            std::cerr << qdtool::terminalText(e.what()) << "\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "Unbekannter Befehl: " << name << "\n";
    printUsage(std::cerr);
    return 2;
}
