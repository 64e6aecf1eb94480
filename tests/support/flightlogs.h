#pragma once
// Whole small flight logs for the logbook's tests: the metadata a logger writes (pilot, copter,
// serial number), and a flight with its motors at chosen currents.
#include <cstdio>
#include <string>
#include <vector>

#include "gpxlog.h"

namespace ts::test {

struct FlightSpec {
    std::string pilot = "J. Berger";
    std::string copterType = "VD-4";
    std::string serialNumber = "VD4-0001";
    int day = 1;  // of May 2026: the flight's start, at 10:00
    std::vector<std::string> motors = {"10", "10", "10", "10"};  // A in flight
    int flying = 12;                                             // points in the air, 10 s apart
};

inline std::string FlightLogText(const FlightSpec& f) {
    std::vector<std::string> meta = {"<desc>VD FC 3.2</desc>", "<extensions>"};
    const auto tag = [&](const char* name, const std::string& text) {
        if (!text.empty()) meta.push_back("<" + std::string(name) + ">" + text + "</" + name + ">");
    };
    tag("PilotName", f.pilot);
    tag("CopterType", f.copterType);
    tag("SerialNumber", f.serialNumber);
    meta.push_back("</extensions>");
    GpxLog log;
    log.metadata = meta;
    const int points = f.flying + 4;
    for (int i = 0; i < points; ++i) {
        const bool air = i >= 2 && i < points - 2;
        char time[32], lat[32];
        std::snprintf(time, sizeof time, "2026-05-%02dT10:%02d:%02dZ", f.day, i * 10 / 60,
                      i * 10 % 60);
        std::snprintf(lat, sizeof lat, "47.%07d", i * 10000);
        std::string motors;
        for (const std::string& m : f.motors) motors += (air ? m : "0") + ",";
        log.point(lat, "8.0000000", {{"time", time}},
                  {{"Altimeter", air ? "200,'+'" : "0,' '"},
                   {"Voltage", air ? "15.2" : "16.4"},
                   {"Current", air ? "30" : "0.5"},
                   {"Capacity", std::to_string(i * 50)},
                   {"MotorCurrent", motors}});
    }
    return log.text();
}

}  // namespace ts::test
