// The plot command as a module of its own (Qt Widgets, QCustomPlot).
#include "commandmodule.h"
#include "plotcommand.h"

extern "C" int TsRunModuleCommand(const TsModuleCall* call) {
    return ts::RunInModule(*call, ts::RunPlotCommand);
}
