// The photo log command as a module of its own, which the tool loads only to run it: the
// libraries it needs (Qt, Exiv2) take longer to load than a small log takes to read.
#include "photologmodule.h"

#include <exception>
#include <string>

#include "clicommon.h"
#include "photologcommand.h"

extern "C" int TsRunPhotoLogCommand(const TsPhotoLogCall* call) {
    // Nothing is thrown across the module's edge.
    try {
        return ts::RunPhotoLogCommand(*call->raw, *call->out, *call->err);
    } catch (const ts::UsageError& e) {
        *call->usageError = e.text;
        return kTsPhotoLogUsageError;
    } catch (const std::exception& e) {
        *call->err << "trackscope2-cli: " << e.what() << "\n";
        return 1;
    }
}
