#include "commandmodule.h"

#include <exception>

namespace ts {

int RunInModule(const TsModuleCall& call, ModuleCommand command) {
    try {
        return command(*call.args, *call.out, *call.err);
    } catch (const UsageError& e) {
        *call.usageError = e.text;
        return kTsModuleUsageError;
    } catch (const std::exception& e) {
        *call.err << "trackscope2-cli: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace ts
