// Runs committed inputs through the fuzz targets, without libFuzzer: the
// regression corpora (every input that ever found a fault) and the seeds,
// under whatever sanitizers the build has.
//
//     quilldex-fuzz-replay TARGET FILE_OR_DIR...
//     quilldex-fuzz-replay --list
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace qdfuzz {

std::map<std::string, TargetFunction>& targets()
{
    static std::map<std::string, TargetFunction> table;
    return table;
}

TargetRegistration::TargetRegistration(const char* name, TargetFunction run) { targets()[name] = run; }

} // namespace qdfuzz

namespace {

std::vector<fs::path> inputsOf(const std::vector<std::string>& args)
{
    std::vector<fs::path> files;
    for (const std::string& arg : args) {
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(arg)) {
            files.emplace_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const auto& table = qdfuzz::targets();
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, run] : table) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FILE_OR_DIR... | --list\n", argv[0]);
        return 2;
    }
    const auto target = table.find(argv[1]);
    if (target == table.end()) {
        std::fprintf(stderr, "unknown target: %s\n", argv[1]);
        return 2;
    }
    const std::vector<fs::path> files = inputsOf(std::vector<std::string>(argv + 2, argv + argc));
    if (files.empty()) {
        std::fprintf(stderr, "no inputs for %s\n", argv[1]);
        return 1;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs replayed\n", argv[1], files.size());
    return 0;
}
