/*
 * Adds up flights, time and distance in a map keyed by airframe or pilot, which gives the totals
 * their order by name.
 */
#include "totals.h"

#include <algorithm>
#include <map>

namespace ts {

std::vector<LogbookTotal> TotalsBy(const std::vector<LogbookFlight>& flights, TotalBy by) {
    std::map<std::string, LogbookTotal> totals;
    for (const LogbookFlight& f : flights) {
        const std::string& name = by == TotalBy::Airframe ? f.airframe() : f.pilot;
        LogbookTotal& t = totals[name];
        t.name = name;
        ++t.flights;
        t.flightSeconds += f.flightTime.value_or(0);
        t.metres += f.trackLength.value_or(0);
    }
    std::vector<LogbookTotal> out;
    // The empty name comes first in the map; it is skipped here and added after the loop to end up
    // last.
    for (auto& [name, total] : totals)
        if (!name.empty()) out.push_back(std::move(total));
    if (const auto it = totals.find(""); it != totals.end()) out.push_back(it->second);
    return out;
}

}  // namespace ts
