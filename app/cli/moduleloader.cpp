#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "clicommon.h"
#include "commandmodule.h"

namespace ts {
namespace {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

}  // namespace

int RunModuleCommand(const char* module, const std::vector<std::string>& raw, std::ostream& out,
                     std::ostream& err) {
    const std::filesystem::path folder = ProgramFolder();
    std::string why = "it is missing";
    void* handle = nullptr;
    if (!folder.empty()) {
        for (const std::filesystem::path& path :
             {folder / module, folder / TS_MODULE_DIR / module}) {
            if (!std::filesystem::exists(path)) continue;
            if ((handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
            const char* e = dlerror();
            why = e ? e : path.string();
        }
    }
    auto entry = handle ? reinterpret_cast<TsModuleEntry>(dlsym(handle, kTsModuleEntry)) : nullptr;
    if (!entry) {
        err << "trackscope2-cli: the module " << module << " could not be loaded (" << why << ")\n";
        return 1;
    }
    std::string usageError;
    const TsModuleCall call{&raw, &out, &err, &usageError};
    const int status = entry(&call);
    if (status == kTsModuleUsageError) throw UsageError{usageError};
    return status;
}

}  // namespace ts
