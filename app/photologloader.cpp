// The tool's photolog command: loads the module that holds it, from beside the tool or from
// the library folder it is installed to, never from a search path.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "clicommon.h"
#include "photologcommand.h"
#include "photologmodule.h"

namespace ts {
namespace {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

}  // namespace

int RunPhotoLogCommand(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err) {
    const std::filesystem::path folder = ProgramFolder();
    std::string why = std::string(kTsPhotoLogModule) + " is missing";
    void* module = nullptr;
    if (!folder.empty()) {
        for (const std::filesystem::path& path :
             {folder / kTsPhotoLogModule, folder / TS_MODULE_DIR / kTsPhotoLogModule}) {
            if (!std::filesystem::exists(path)) continue;
            if ((module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
            const char* e = dlerror();
            why = e ? e : path.string();
        }
    }
    auto entry =
        module ? reinterpret_cast<TsPhotoLogEntry>(dlsym(module, kTsPhotoLogEntry)) : nullptr;
    if (!entry) {
        err << "trackscope2-cli: the photo log module could not be loaded (" << why << ")\n";
        return 1;
    }
    std::string usageError;
    const TsPhotoLogCall call{&raw, &out, &err, &usageError};
    const int status = entry(&call);
    if (status == kTsPhotoLogUsageError) throw UsageError{usageError};
    return status;
}

}  // namespace ts
