/*
 * Turns a loaded log into a plain logbook flight and puts flights in order. FlightOf copies the
 * metadata first, then the summary's and the check's figures where the load has them, so a log
 * without either still gives a flight with those fields at their defaults. The path, stamp and
 * fingerprint are not set here; the scan fills them in.
 */
#include "logbookflight.h"

#include <algorithm>

#include "logpipeline.h"
#include "textutil.h"

namespace ts {

// A reference into this flight: it must not outlive the flight or a change of the field.
const std::string& LogbookFlight::airframe() const {
    return serialNumber.empty() ? copterType : serialNumber;
}

std::optional<double> LogbookFlight::checkValue(const std::string& id) const {
    for (const LoggedCheck& c : checks)
        if (c.id == id) return c.value;
    return std::nullopt;
}

LogbookFlight FlightOf(const LoadedLog& log) {
    LogbookFlight f;
    const std::vector<std::string>& info = log.load.information;
    f.pilot = InformationText(info, "PilotName");
    f.copterType = InformationText(info, "CopterType");
    f.serialNumber = InformationText(info, "SerialNumber");
    f.flightNumber = InformationText(info, "FlightNumber");
    // The placeholder for no firmware is left out, so that the field is empty as for the other
    // metadata.
    if (log.load.firmware != kNoFirmwareText) f.firmware = log.load.firmware;
    if (log.summary) {
        const FlightSummary& s = *log.summary;
        const auto value = [](const std::optional<ValueAt>& v) {
            return v ? std::optional<double>(v->value) : std::nullopt;
        };
        f.start = s.start;
        f.points = s.points;
        f.flightTime = s.flightTime;
        f.trackLength = s.trackLength;
        f.maxHeight = value(s.maxHeight);
        f.minVoltage = value(s.minVoltage);
        f.capacityUsed = s.capacityUsed;
        f.faults = s.faultEntries;
    }
    if (log.check) {
        f.verdict = log.check->worst();
        for (const CheckResult& c : log.check->checks)
            f.checks.push_back({c.id, c.verdict, c.value});
        f.motors = log.check->motors;
    }
    return f;
}

void SortByTime(std::vector<LogbookFlight>& flights) {
    std::stable_sort(flights.begin(), flights.end(),
                     [](const LogbookFlight& a, const LogbookFlight& b) {
                         // An empty text would otherwise compare less than any start and come
                         // first.
                         if (a.start.empty() != b.start.empty()) return b.start.empty();
                         if (a.start != b.start) return a.start < b.start;
                         return a.path < b.path;
                     });
}

}  // namespace ts
