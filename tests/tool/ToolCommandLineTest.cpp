// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tool/ToolRunner.h"

using qdtest::runTool;

// Checks the help and version output of the tool by starting the real binary and comparing its
// exit code and both output streams.
TEST(ToolCommandLine, HelpOfOneCommandPrintsItsUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    // Help wins over the other arguments: notes gets it behind a database name and a subcommand
    // and still prints its usage.
    const Case cases[] = {
        {{"search", "--help"}, "Aufruf: quilldex-tool search DB QUERY [--range"},
        {{"notes", "Demo", "set", "--help"}, "Aufruf: quilldex-tool notes [--dir PROGRAMDIR] DB get ID"},
        {{"serve", "--help"}, "Aufruf: quilldex-tool serve SOURCE --port N"},
        {{"dump", "-h"}, "Aufruf: quilldex-tool dump DB"},
    };
    for (const Case& c : cases) {
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << ": " << r.err;
        // With start position 0, rfind can match only at the beginning, so this is a prefix test
        // and the rest of the usage may change.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n') << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The overview names every command; without any argument it is an error.
    for (const char* help : {"--help", "-h", "help"}) {
        const auto overview = runTool({help});
        EXPECT_EQ(overview.exitCode, 0) << help;
        EXPECT_NE(overview.out.find("quilldex-tool page DB ID"), std::string::npos) << help << ": " << overview.out;
        EXPECT_NE(overview.out.find("Name einer installierten Datenbank"), std::string::npos) << overview.out;
    }
    EXPECT_EQ(runTool({}).exitCode, 2);
}

TEST(ToolCommandLine, VersionIsTheProjectVersion)
{
    const auto r = runTool({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The leading std::string makes the plus signs join text even where the version macro is a
    // plain literal.
    EXPECT_EQ(r.out.rfind(std::string("quilldex-tool ") + QUILLDEX_PROJECT_VERSION, 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}
