// The report command as a module of its own (Qt Widgets, QCustomPlot).
#include "commandmodule.h"
#include "reportcommand.h"

extern "C" int TsRunModuleCommand(const TsModuleCall* call) {
    return ts::RunInModule(*call, ts::RunReportCommand);
}
