#pragma once
// The flight check's verdicts in colour, for the window and the printed report alike: green,
// amber, red and blue for info, dark shades on a light page, light shades on a dark one.
#include <optional>

#include "flightcheck.h"
#include "valuedecoder.h"

namespace ts {

// None has no colour of its own: it takes the surroundings' muted text colour.
std::optional<Rgb> VerdictRgb(CheckVerdict verdict, bool dark);
// The overall verdict's colour: `none` and `info` count as passed, as in its words.
Rgb OverallVerdictRgb(CheckVerdict worst, bool dark);

}  // namespace ts
