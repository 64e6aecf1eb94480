#pragma once
// Builds the log table, the firmware text and the information lines from a parsed
// flight-log tree. The track points may arrive in several pieces (see GpxDocument),
// so the walk is split into metadata and one call per track point.
#include <map>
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

// Points whose elements differ from the first point's, which names the columns: those that
// lack some of its elements (or motor fields) and those that have elements it has no column
// for. Rows are those of the reader's table.
struct PointPlacements {
    int lacking = 0, firstLacking = 0;
    int extra = 0, firstExtra = 0;
    // Adds the counts of rows that follow these, their rows shifted by `rowOffset`.
    void add(const PointPlacements& later, int rowOffset);
};

// The load's lines for them: empty when every point has the first point's elements.
std::vector<std::string> PlacementWarnings(const PointPlacements& p);

class GpxReader {
  public:
    enum class Kind { Plain, Compass, Motor, Temperature };

    // Where a point's values go. The first point names the columns in the order of its
    // elements; a later point whose element names (and motor field counts) are the same
    // fills them by position. Any other point is placed by name: the k-th element of a name
    // goes to the k-th column of that name, and an element the first point has no column for
    // gets a column of its own after the others.
    struct Layout {
        struct Slot {
            std::string name;  // as written, unconverted
            Kind kind = Kind::Plain;
            int column = 0;         // the first column
            int width = 1;          // columns the first point filled (motor and temperature fields)
            std::vector<int> more;  // columns added later for further fields, in order
        };
        std::vector<Slot> slots;  // the first point's elements in order, then those added
        int firstSlots = 0;       // how many of them the first point has
        int nextColumn = 1;       // the column a new slot gets
        std::map<std::string, std::vector<int>, std::less<>> byName;  // slot indices per name
    };

    // latin1: the document was read as single-byte text; bytes above 127 become the
    // Latin-1 characters of the same value. nulMark: the byte that stands for a NUL of the
    // file (0: none), shown as "␀".
    GpxReader(LogTable& table, bool latin1, char nulMark = 0);

    // Metadata: firmware text and information lines. Call once, before the points.
    void readMetadata(pugi::xml_node root);
    // The points read next follow points that another reader took, the first of which wrote
    // the header laid out as `layout` says: no header names are written, and column 0 is left
    // for the caller to number. `layout` must outlive the reading.
    void continueTrack(const Layout& layout);
    // The columns of the points read so far.
    const Layout& layout() const { return *layout_; }
    // After continueTrack: a point needed a column the layout has not; its value was not
    // written, and the points have to be read by a reader that owns the header.
    bool needsColumns() const { return needsColumns_; }
    // The points read so far that differ from the first.
    PointPlacements placements();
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
    static Kind kindOf(std::string_view name);
    void addHeaderValue(Kind kind, std::string_view name, std::string_view value);
    void addByName(std::string_view name, std::string_view value);
    // Switches the current point from position to name once it differs from the first.
    void placeByName();
    void closePoint();
    // A new column after the others, named `header`; -1 when this reader cannot add one.
    int addColumn(std::string_view header);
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
    Layout own_;
    const Layout* layout_ = &own_;
    // The current point: the slot its next value fills by position, or -1 once it is placed
    // by name; what it lacks or adds.
    int slot_ = 0;
    int pointRow_ = 0;  // its row: the table may have grown by other readers' rows since
    bool pointOpen_ = false, lacking_ = false, extra_ = false;
    std::vector<int> usedBy_;  // per slot: the point (pointCounter_) that filled it last
    bool needsColumns_ = false;
    PointPlacements placements_;
    bool numberRows_ = true;
    int pointCounter_ = 1;
    std::string firmware_;
    std::vector<std::string> information_;
    std::string scratch_;
};

}  // namespace ts
