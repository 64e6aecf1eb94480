#pragma once
// Colouring the map's track by a value of its points: which values, their range, and a colour
// scale that is even to the eye (viridis; red to green for a battery's voltage).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logtable.h"
#include "valuedecoder.h"

namespace ts {

// The choices besides any numeric column: "" (one colour, the default), and these.
inline constexpr std::string_view kColourByHeight = "height";
inline constexpr std::string_view kColourBySpeed = "speed";
inline constexpr std::string_view kColourByVoltage = "voltage";
// A column is chosen as this prefix and its name.
inline constexpr std::string_view kColourByColumn = "column:";

// Bins of the scale; the track is drawn as one line per bin.
constexpr int kColourBins = 32;

struct TrackColouring {
    std::string colourBy;       // as chosen; empty: one colour
    std::string title;          // the legend's, with its unit
    std::vector<float> values;  // by track point (table row - 1); NaN where the row has none
    double min = 0, max = 0;    // over the values; meaningful when `any`
    bool any = false;
    bool redToGreen = false;  // low values red, high green
};

// The values of rows 1.. for `colourBy`. A choice the table cannot give (no such column, no
// number in it) gives no values; the map then draws one colour.
TrackColouring ReadTrackColouring(const LogTable& table, std::string_view colourBy);

// Columns whose filled cells in the first rows all read as numbers, in table order, without
// the position and time columns.
std::vector<std::string> NumericColumns(const LogTable& table);

// The scale's colours, low to high.
std::vector<Rgb> ColourScale(bool redToGreen);
// The bin of each value; rows without a value get kColourBins (drawn grey).
std::vector<uint8_t> ColourBinsOf(const TrackColouring& colouring);

}  // namespace ts
