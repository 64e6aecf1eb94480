#pragma once
// A light pass over the raw document that finds the first track segment and cuts its
// content after "</trkpt>" end tags, so the parser never has to hold the whole track as a
// tree. The cuts are found by text search: a cut inside a comment, a CDATA section, an
// attribute or a nested element leaves a piece that does not parse, and the caller then
// parses the whole document instead, which also gives the canonical error.
#include <cstddef>
#include <string_view>
#include <vector>

namespace ts {

struct TrackLayout {
    bool usable = false;        // false: parse the whole document at once
    bool segmentFound = false;  // the start tag of the first segment was found
    size_t segmentOffset = 0;   // offset of "<trkseg" of the first segment
    size_t contentBegin = 0;    // first byte after its start tag
    size_t contentEnd = 0;      // offset of its end tag
    std::vector<size_t> cuts;   // chunk bounds from contentBegin to contentEnd
    // Names of the elements open around the segment's content, root first, the segment last.
    std::vector<std::string_view> open;
};

TrackLayout ScanTrackLayout(std::string_view doc, size_t chunkBytes);

// The same scan over the beginning of a document, up to the start tag of the first segment:
// usable with segmentOffset and contentBegin set when that tag lies inside `head`.
TrackLayout ScanTrackStart(std::string_view head);

// A piece of track holding these parses as a fragment where the whole document would not.
bool PieceNeedsWholeParse(std::string_view piece);
// The same in one pass, and no NUL byte either (the parser would take one for the end).
bool PieceIsPlain(std::string_view piece);
// False when markup is cut off at the piece's very end ("x</", "x<b", "x<?"): a fragment parse
// takes it for text, which the whole document rejects.
bool PieceEndsInTag(std::string_view piece);

}  // namespace ts
