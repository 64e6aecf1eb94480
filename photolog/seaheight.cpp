#include "seaheight.h"

#include <cmath>

#include "faulttally.h"
#include "flightsummary.h"
#include "numbers.h"
#include "numbertext.h"
#include "valuedecoder.h"

namespace ts {
namespace {

std::optional<double> NumberIn(const LogTable& table, const char* column, int row) {
    const int c = table.findColumn(column);
    if (c < 0) return std::nullopt;
    const auto value = ReadDecimal(table.cell(c, row));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

SeaLevelReference FindSeaLevelReference(const LogTable& table) {
    SeaLevelReference out;
    if (table.rowCount() < 2) {
        out.problem = "the log has no track points";
        return out;
    }
    out.row = SummarizeFlight(table, FaultTally(), false).takeOffRow;
    if (out.row == 0) out.row = 1;
    const std::string at = " at the take-off point (row " + IntToText(out.row) + ")";
    auto gps = NumberIn(table, "ele_raw", out.row);
    if (!gps) gps = NumberIn(table, "ele", out.row);
    const int altimeter = table.findColumn("Altimeter");
    const auto baro =
        altimeter < 0 ? std::nullopt : AltimeterMetres(table.cell(altimeter, out.row));
    if (!gps)
        out.problem = "no GPS height" + at;
    else if (!baro || !std::isfinite(*baro))
        out.problem = "no barometric height" + at;
    else
        out.offset = *gps - *baro;
    return out;
}

}  // namespace ts
