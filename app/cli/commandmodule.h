#pragma once
// How the tool calls a command that lives in a module of its own: the libraries such a command
// needs (Qt, Exiv2) take longer to load than a small log takes to read, so the tool loads the
// module only to run it.
#include <ostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#define TS_MODULE_SUFFIX ".dll"
#else
#define TS_MODULE_SUFFIX ".so"
#endif
inline constexpr const char* kTsPhotoLogModule = "trackscope2-photolog" TS_MODULE_SUFFIX;
inline constexpr const char* kTsPlotModule = "trackscope2-plot" TS_MODULE_SUFFIX;
inline constexpr const char* kTsModuleEntry = "TsRunModuleCommand";
// Returned with usageError set: the tool reports it as its own usage error.
inline constexpr int kTsModuleUsageError = -2;

struct TsModuleCall {
    const std::vector<std::string>* raw;
    std::ostream* out;
    std::ostream* err;
    std::string* usageError;
};

extern "C" {
using TsModuleEntry = int (*)(const TsModuleCall*);
}

namespace ts {

using ModuleCommand = int (*)(const std::vector<std::string>& raw, std::ostream& out,
                              std::ostream& err);

// The module's side: runs the command; nothing is thrown across the module's edge.
int RunInModule(const TsModuleCall& call, ModuleCommand command);

// The tool's side: loads `module` from beside the tool or from the library folder it is
// installed to, never from a search path, and runs its command. Throws UsageError.
int RunModuleCommand(const char* module, const std::vector<std::string>& raw, std::ostream& out,
                     std::ostream& err);

}  // namespace ts
