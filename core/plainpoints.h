#pragma once
// Track points read straight from their text, without building a tree. Loggers write the
// points of a track in one plain shape; the reader takes them as long as the text keeps to
// it and leaves the rest to the XML parser, so what it reads is always what the parser would
// have read.
#include <cstddef>
#include <string_view>

namespace ts {

class GpxReader;

// Reads the points at the start of a piece of track text (the content of a track segment,
// cut after a point) into the reader. Returns how far it read: the piece's size, or the start
// of the first thing it leaves to the parser; the text from there parses as the rest of the
// piece would have.
size_t ReadPlainPoints(std::string_view piece, GpxReader& reader);

// All points of a piece into the reader: plainly as far as that goes, the rest through the
// parser, which may change that part of the text. False when the piece has to be left to the
// load of the whole document: it does not parse, or the reader rejects one of its points.
bool ReadTrackPiece(char* text, size_t size, GpxReader& reader);

}  // namespace ts
