#pragma once
// Runs the command-line tool in-process and reads files back, for the CLI tests.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "clitool.h"
#include "photologcommand.h"

namespace ts::test {

// The photolog command runs in the test itself; the other modules load as in the tool.
inline ModuleRunner InProcessModules(const char* module, std::ostream& err) {
    if (std::string_view(module) == kTsPhotoLogModule) return RunPhotoLogCommand;
    return LoadCommandModule(module, err);
}

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

inline CliRun cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = ts::RunCli(args, out, err, InProcessModules);
    return {status, out.str(), err.str()};
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ts::test
