#pragma once
// Builds the log table, the firmware text and the information lines from a parsed
// flight-log tree. The track points may arrive in several pieces (see GpxDocument),
// so the walk is split into metadata and one call per track point.
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "logtable.h"

namespace ts {

// How every flight-log text is parsed: entities stay as written, the reader never needs
// them decoded.
inline constexpr unsigned kGpxParseOptions =
    (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_embed_pcdata;

// A track point the reader cannot take; the load stops with this text.
class GpxFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GpxReader {
  public:
    // latin1: the document was read as single-byte text; bytes above 127 become the
    // Latin-1 characters of the same value. nulMark: the byte that stands for a NUL of the
    // file (0: none), shown as "␀".
    GpxReader(LogTable& table, bool latin1, char nulMark = 0);

    // Metadata: firmware text and information lines. Call once, before the points.
    void readMetadata(pugi::xml_node root);
    // The points read next follow points that another reader took, the first of which wrote
    // the header: no header names are written, and column 0 is left for the caller to number.
    void continueTrack();
    // One "trkpt" element; throws GpxFormatError when it lacks latitude and longitude.
    void readTrackPoint(pugi::xml_node trkpt);
    // The same without a tree: a point's row begins with the values of its first two
    // attributes, then its values follow one by one, in document order, by element name.
    void beginTrackPoint(std::string_view lat, std::string_view lon);
    // One name/value pair of the current point (last row).
    void AddLogValue(std::string_view name, std::string_view value);

    const std::string& firmware() const { return firmware_; }
    const std::vector<std::string>& information() const { return information_; }

    // The text of an element whose only content is text; empty when it has child elements.
    static std::string_view textValue(pugi::xml_node node);
    static bool hasChildren(pugi::xml_node node);

  private:
    enum class Kind { Plain, Compass, Motor, Temperature };
    void addValue(Kind kind, std::string_view name, std::string_view value);
    void columnStep();
    // Writes a value into the last row, in place when it lies in the table's buffer.
    void writeValue(int column, std::string_view value, bool compass);
    // The same for a value outside the table's buffer.
    void writeCopy(int column, std::string_view value, bool compass);
    void write(int column, std::string_view value, bool compass);
    std::string toText(std::string_view s) const;
    // The text must be converted before it goes into the table.
    bool needsConversion(std::string_view s) const;

    LogTable& table_;
    bool latin1_;
    char nulMark_;
    int columnCursor_ = 0;
    bool headerPass_ = true;
    bool numberRows_ = true;
    int pointCounter_ = 1;
    std::string firmware_;
    std::vector<std::string> information_;
    std::string scratch_;
};

}  // namespace ts
