#pragma once
// What every trackscope2-cli subcommand shares: argument parsing and the headless load.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "errorcodetexts.h"
#include "logpipeline.h"
#include "manylogs.h"

namespace ts {

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--verify" -> "" for switches
    bool has(const std::string& o) const { return options.count(o) > 0; }
    std::string get(const std::string& o) const {
        auto it = options.find(o);
        return it == options.end() ? std::string() : it->second;
    }
};

// Thrown for wrong usage; the tool prints it with the usage text and exits with 2.
struct UsageError {
    std::string text;
};

// The options a command takes: those followed by a value, and switches.
struct CommandOptions {
    std::vector<std::string> valued;
    std::vector<std::string> switches;
};

// `raw` starts with the command's name.
Args parseArgs(const std::vector<std::string>& raw, const CommandOptions& options);

// What the tool's own commands work with.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    ErrorCodeTexts errorCodes;  // read by LoadErrorCodes
};

// The one LOG argument of a subcommand.
const std::string& logArg(const Args& a);

// Refuses an empty -o and an -o that names the log itself, before anything is read.
const Args& checkedOutput(const Args& a);

// The chart definition file: --ini FILE, else CHARTS.INI of the first data folder that has one,
// else empty. Throws UsageError for an --ini that is not a file.
std::string ChartFileArg(const Args& a);

// --errorcodes FILE, else errorcodes.txt of the data folders, into the context. Throws
// UsageError for an --errorcodes that is not a file.
void LoadErrorCodes(const Args& a, CommandContext& context);

// --seed N of the checksum test; 0 without one.
uint16_t SeedArg(const Args& a);

// The headless load as the window does it, with the context's error codes and --seed.
PipelineOptions CommandPipelineOptions(const Args& a, CommandContext& context);

}  // namespace ts
