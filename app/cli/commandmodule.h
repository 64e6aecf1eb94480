#pragma once
// How the tool calls a command that lives in a module of its own: the libraries such a command
// needs (Qt, Exiv2) take longer to load than a small log takes to read, so the tool loads the
// module only to run it.
#include <functional>
#include <ostream>
#include <string>

#include "clicommon.h"

#if defined(_WIN32)
#define TS_MODULE_SUFFIX ".dll"
#else
#define TS_MODULE_SUFFIX ".so"
#endif
inline constexpr const char* kTsPhotoLogModule = "trackscope2-photolog" TS_MODULE_SUFFIX;
inline constexpr const char* kTsPlotModule = "trackscope2-plot" TS_MODULE_SUFFIX;
inline constexpr const char* kTsReportModule = "trackscope2-report" TS_MODULE_SUFFIX;
inline constexpr const char* kTsModuleEntry = "TsRunModuleCommand";
// Returned with usageError set: the tool reports it as its own usage error.
inline constexpr int kTsModuleUsageError = -2;

// The arguments come parsed by the tool, with the options of the command's entry.
struct TsModuleCall {
    const ts::Args* args;
    std::ostream* out;
    std::ostream* err;
    std::string* usageError;
};

extern "C" {
using TsModuleEntry = int (*)(const TsModuleCall*);
}

namespace ts {

using ModuleCommand = int (*)(const Args& a, std::ostream& out, std::ostream& err);

// The module's side: runs the command; nothing is thrown across the module's edge.
int RunInModule(const TsModuleCall& call, ModuleCommand command);

// A module's command, ready to run on the parsed arguments. Throws UsageError.
using ModuleRunner = std::function<int(const Args& a, std::ostream& out, std::ostream& err)>;
// Finds the command of a module; empty, after the reason on `err`, when it cannot be loaded.
using ModuleFinder = std::function<ModuleRunner(const char* module, std::ostream& err)>;

// The tool's finder: loads `module` from beside the tool or from the library folder it is
// installed to, never from a search path.
ModuleRunner LoadCommandModule(const char* module, std::ostream& err);

}  // namespace ts
