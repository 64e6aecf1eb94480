#pragma once
// A log whose logger lost power ends inside its track: no closing tags, often half a track
// point. Such a file is a log cut short when everything after its last complete track point
// is the beginning of a well-formed rest, and nothing but the end is missing. That rest is
// at most 1 MB: a power loss cuts one point, not a megabyte of them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "trackscanner.h"

namespace ts {

struct CutShort {
    size_t keep = 0;      // the text up to the end of the last complete track point
    std::string closers;  // end tags of the elements open there, innermost first
};

// `layout` is the scan of `doc`. Empty when the document is complete, has no complete track
// point, or is broken in a way a cut does not explain.
std::optional<CutShort> FindCutShort(std::string_view doc, const TrackLayout& layout);

}  // namespace ts
