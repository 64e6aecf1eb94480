// The photo log command as a module of its own (Qt, Exiv2).
#include "commandmodule.h"
#include "photologcommand.h"

extern "C" int TsRunModuleCommand(const TsModuleCall* call) {
    return ts::RunInModule(*call, ts::RunPhotoLogCommand);
}
