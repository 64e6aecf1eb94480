#include <filesystem>
#include <system_error>

#include "commandmodule.h"
#include "platform.h"

namespace ts {
namespace {

std::filesystem::path ProgramFolder() {
    const std::string exe = os::ExecutablePath();
    return exe.empty() ? std::filesystem::path() : os::PathOf(exe).parent_path();
}

}  // namespace

ModuleRunner LoadCommandModule(const char* module, std::ostream& err) {
    const std::filesystem::path folder = ProgramFolder();
    std::string why = "it is missing";
    void* handle = nullptr;
    if (!folder.empty()) {
        for (const std::filesystem::path& path :
             {folder / module, folder / TS_MODULE_DIR / module}) {
            if (!std::filesystem::exists(path)) continue;
            if ((handle = os::OpenModule(os::Utf8Of(path), why))) break;
        }
    }
    auto entry = handle ? reinterpret_cast<TsModuleEntry>(os::ModuleSymbol(handle, kTsModuleEntry))
                        : nullptr;
    if (!entry) {
        err << "trackscope2-cli: the module " << module << " could not be loaded (" << why << ")\n";
        return {};
    }
    return [entry](const Args& a, std::ostream& out, std::ostream& commandErr) {
        std::string usageError;
        const TsModuleCall call{&a, &out, &commandErr, &usageError};
        const int status = entry(&call);
        if (status == kTsModuleUsageError) throw UsageError{usageError};
        return status;
    };
}

}  // namespace ts
