#pragma once
// trackscope2-cli: the libraries without a window, for batch work and scripting.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/clicommon.h"
#include "cli/commandmodule.h"

namespace ts {

// One command of the tool: its usage text, its dispatch and its man page's test come from
// this entry.
struct CliCommand {
    std::string_view name;
    std::string_view usage;  // its lines of the usage text
    CommandOptions options;  // what parseArgs takes for it
    // A command of the tool itself, or else the module that runs it (cli/commandmodule.h).
    int (*run)(const Args& a, CommandContext& context) = nullptr;
    const char* module = nullptr;
};

// The commands in the order of the usage text.
const std::vector<CliCommand>& CliCommands();

// Exit status: 0 success, 1 load or verification failed, 2 wrong usage. `modules` finds the
// commands that live in modules.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const ModuleFinder& modules = LoadCommandModule);

}  // namespace ts
