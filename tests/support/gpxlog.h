#pragma once
// A flight log's text for tests, laid out as the device writes it: one element a line, the
// metadata block, and when asked the checksum comment after every point and after the track.
// A log cut short is its text cut where the test wants it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crc16.h"

namespace ts::test {

// Elements in the order written: name and text.
using GpxFields = std::vector<std::pair<std::string, std::string>>;

struct GpxPoint {
    std::string lat, lon;
    GpxFields elements;    // straight inside the point: ele, time, sat ...
    GpxFields extensions;  // inside <extensions>; without any, no such block
};

enum class GpxChecksums {
    None,   // no comments
    Right,  // the sums the device writes, which the checksum test accepts
    Wrong,  // "1" for every point and for the total
};

struct GpxLog {
    std::string eol = "\n";
    std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";  // empty: none
    std::string root = "<gpx>";
    // The lines inside <metadata>, the <desc> line first: the device sums from there on.
    // Without any, no metadata block.
    std::vector<std::string> metadata;
    GpxChecksums checksums = GpxChecksums::None;
    uint16_t seed = 0;
    std::vector<GpxPoint> points;

    explicit GpxLog(std::vector<GpxPoint> points = {}) : points(std::move(points)) {}

    GpxLog& point(std::string lat, std::string lon, GpxFields elements, GpxFields extensions = {}) {
        points.push_back(
            {std::move(lat), std::move(lon), std::move(elements), std::move(extensions)});
        return *this;
    }

    std::string text() const {
        std::string o;
        uint16_t sum = seed;  // the checksum test feeds every line with CR LF, whatever it has
        const auto line = [&](const std::string& l, bool summed = false) {
            o += l + eol;
            if (summed) sum = Crc16Text(sum, l + "\r\n");
        };
        const auto comment = [&](uint16_t value) {
            if (checksums != GpxChecksums::None)
                line("<!-- " + (checksums == GpxChecksums::Right ? std::to_string(value) : "1") +
                     " -->");
        };
        const auto element = [](const std::pair<std::string, std::string>& e) {
            return "<" + e.first + ">" + e.second + "</" + e.first + ">";
        };
        if (!declaration.empty()) line(declaration);
        line(root);
        if (!metadata.empty()) {
            line("<metadata>");
            for (const std::string& l : metadata) line(l, true);
            line("</metadata>");
        }
        line("<trk>");
        line("<trkseg>");
        // Each point's chain goes on from the one before; the total adds them to the metadata's.
        uint16_t total = sum;
        for (const GpxPoint& p : points) {
            line("<trkpt lat=\"" + p.lat + "\" lon=\"" + p.lon + "\">", true);
            for (const auto& e : p.elements) line(element(e), true);
            if (!p.extensions.empty()) {
                line("<extensions>", true);
                for (const auto& e : p.extensions) line(element(e), true);
                line("</extensions>", true);
            }
            line("</trkpt>", true);
            total = static_cast<uint16_t>(total + sum);
            comment(sum);
        }
        line("</trkseg>");
        line("</trk>");
        comment(total);
        line("</gpx>");
        return o;
    }
};

}  // namespace ts::test
