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
    // One "trkpt" element; throws GpxFormatError when it lacks latitude and longitude.
    void readTrackPoint(pugi::xml_node trkpt);
    // One name/value pair of the current point (last row).
    void AddLogValue(std::string_view name, std::string_view value);

    const std::string& firmware() const { return firmware_; }
    const std::vector<std::string>& information() const { return information_; }

    // The text of an element whose only content is text; empty when it has child elements.
    static std::string_view textValue(pugi::xml_node node);
    static bool hasChildren(pugi::xml_node node);

  private:
    void columnStep();
    // Writes a value into the last row, in place when it lies in the table's buffer.
    void writeValue(int column, std::string_view value, bool compass);
    std::string toText(std::string_view s) const;
    // The text must be converted before it goes into the table.
    bool needsConversion(std::string_view s) const;

    LogTable& table_;
    bool latin1_;
    char nulMark_;
    int columnCursor_ = 0;
    bool headerPass_ = true;
    int pointCounter_ = 1;
    std::string firmware_;
    std::vector<std::string> information_;
    std::string scratch_;
};

}  // namespace ts
