#include "privatefolder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform.h"

namespace ts {
namespace {

constexpr const char* kName = "trackscope2";

std::string InRuntimeFolder() {
    const std::optional<std::string> runtime = os::Environment("XDG_RUNTIME_DIR");
    if (!runtime || !os::IsAbsolute(*runtime) || !os::IsOwnDirectory(*runtime)) return {};
    const std::string folder = *runtime + "/" + kName;
    if (!os::MakeDirectory(folder)) return {};
    return os::IsPrivateDirectory(folder) ? folder : std::string();
}

std::string TemporaryFolder() {
    std::error_code ec;
    std::string folder = os::Utf8Of(std::filesystem::temp_directory_path(ec));
    if (ec || folder.empty()) folder = "/tmp";
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

}  // namespace

PrivateFolder UserPrivateFolder() {
    static std::mutex mutex;
    static std::string made;  // this run's own folder
    const std::lock_guard lock(mutex);

    if (std::string folder = InRuntimeFolder(); !folder.empty()) return {folder, {}};
    if (!made.empty() && os::IsPrivateDirectory(made)) return {made, {}};

    std::string error;
    std::string folder = os::MakePrivateFolder(TemporaryFolder() + "/" + kName, error);
    if (folder.empty()) return {{}, error};
    made = folder;
    return {made, {}};
}

}  // namespace ts
