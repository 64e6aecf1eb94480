// The tool's photolog command comes from its module; the in-process tests link the command.
#include "commandmodule.h"
#include "photologcommand.h"

namespace ts {

int RunPhotoLogCommand(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err) {
    return RunModuleCommand(kTsPhotoLogModule, raw, out, err);
}

}  // namespace ts
