#include "trackkmlwriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "atomicfile.h"
#include "columnvalue.h"
#include "numberpattern.h"
#include "numbers.h"
#include "numbertext.h"
#include "platform.h"
#include "privatefolder.h"
#include "valuedecoder.h"
#include "xmltext.h"

namespace ts {

namespace {

constexpr const char* kFileName = "~trackscopedata.kml";

// One named column, looked up once in the header: its values read as ColumnValue reads
// them, from the table that holds the rows (pieces of a streamed load have no header).
class ExportColumn {
  public:
    ExportColumn(const LogTable& header, std::string_view name)
        : column_(FindExportColumn(header, name)) {}
    std::string_view value(const LogTable& table, int row, int field) const {
        return column_ < 0 ? kNotFound : CellField(table.cell(column_, row), field);
    }

  private:
    int column_;
};

// The compass cell's heading written with a decimal point; none when it is not a number.
std::optional<std::string> Heading(std::string_view cell) {
    if (cell == kNotFound) return std::nullopt;
    const std::optional<double> value = CompassHeading(cell);
    if (!value) return std::nullopt;
    return ShortestText(*value);
}

class TrackLines {
  public:
    TrackLines(const KmlSink& out) : out_(out) {}
    // Blanks, then the text; CR LF after every line, the last one too.
    void add(int blanks, std::string_view text) {
        line_.assign(static_cast<size_t>(blanks), ' ');
        line_ += text;
        line_ += "\r\n";
        out_(line_);
    }

  private:
    const KmlSink& out_;
    std::string line_;
};

}  // namespace

TrackKmlPath PrivateTrackKmlPath() {
    const PrivateFolder folder = UserPrivateFolder();
    if (folder.path.empty()) return {{}, folder.error};
    return {folder.path + "/" + kFileName, {}};
}

struct TrackKmlLines::Columns {
    explicit Columns(const LogTable& header)
        : lat(header, "lat"),
          lon(header, "lon"),
          time(header, "time"),
          eleRaw(header, "ele_raw"),
          altimeter(header, "Altimeter"),
          compass(header, "compass") {}
    ExportColumn lat, lon, time, eleRaw, altimeter, compass;
};

TrackKmlLines::TrackKmlLines(std::string_view logPath, TrackKmlOptions options, KmlSink out)
    : logPath_(logPath), options_(std::move(options)), out_(std::move(out)) {}

TrackKmlLines::~TrackKmlLines() = default;

void TrackKmlLines::head(const LogTable& table) {
    columns_ = std::make_unique<Columns>(table);
    const TrackKmlOptions& options = options_;
    const std::string logName = os::Utf8Of(os::PathOf(std::string(logPath_)).filename());
    TrackLines l(out_);
    l.add(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    l.add(0, "<kml xmlns=\"" + XmlEscape(options.kmlNamespace, true) + "\" xmlns:gx=\"" +
                 XmlEscape(options.gxNamespace, true) + "\" >");
    l.add(0, "<Document>");
    l.add(1, "<name>TrackScope: " + XmlEscape(logName) + "</name>");
    if (const std::string_view first = columns_->time.value(table, 1, 0); first != kNotFound)
        l.add(2, "<Snippet>" + XmlEscape(first) + "</Snippet>");
    l.add(1, "<Style id=\"VD_gps-style\">");
    l.add(3, "<LineStyle>");
    l.add(6, "<color>ff0000ff</color>");
    l.add(6, options.extrude ? "<width>1</width>" : "<width>2</width>");
    l.add(3, "</LineStyle>");
    l.add(3, "<PolyStyle>");
    l.add(5, "\t<color>5f000000</color>");
    l.add(3, "</PolyStyle>");
    l.add(3, "<Icon><href>" + XmlEscape(options.iconHref) + "</href></Icon>");
    l.add(2, "<BalloonStyle id=\"ID001\">");
    l.add(4, "<displayMode>hide</displayMode>");
    l.add(2, "</BalloonStyle>");
    l.add(1, "</Style>");
    l.add(1, "<Placemark><styleUrl>#VD_gps-style</styleUrl>");
    l.add(1, "<gx:balloonVisibility>0</gx:balloonVisibility>");
    l.add(1, "<gx:Track>");
    l.add(2, options.extrude ? "<extrude>1</extrude>" : "<extrude>0</extrude>");
    l.add(2, "<altitudeMode>relativeToGround</altitudeMode>");
}

void TrackKmlLines::rows(const LogTable& table, int from, int to) {
    const Columns& c = *columns_;
    TrackLines l(out_);
    for (int r = from; r < to; ++r) {
        // The height is read first: a row without one adds no line at all.
        std::optional<double> height;
        if (options_.rawGpsAltitude) {
            height = ReadDecimal(c.eleRaw.value(table, r, 0));
        } else if (const auto baro = ReadDecimal(c.altimeter.value(table, r, 1))) {
            height = *baro * 0.05;
        }
        if (!height) continue;

        const std::string when = DecimalPoint(c.time.value(table, r, 0));
        if (when != kNotFound) l.add(1, "<when>" + XmlEscape(when) + "</when>");
        // Blank-separated, as gx:coord is defined; readers that split on blanks only
        // (gpsbabel, libkml) refuse commas.
        const std::string coord = DecimalPoint(c.lon.value(table, r, 0)) + " " +
                                  DecimalPoint(c.lat.value(table, r, 0)) + " " +
                                  DecimalPoint(FormatPattern(*height, "##0.00"));
        l.add(1, "<gx:coord>" + XmlEscape(coord) + "</gx:coord>");
        if (const auto heading = Heading(c.compass.value(table, r, 0)))
            l.add(1, "<gx:angles>" + *heading + " 0 0</gx:angles>");
    }
}

void TrackKmlLines::tail() {
    TrackLines l(out_);
    l.add(1, "</gx:Track>");
    l.add(1, "</Placemark>");
    l.add(0, "</Document>");
    l.add(0, "</kml>");
}

void WriteTrackKml(const LogTable& table, std::string_view logPath, const TrackKmlOptions& options,
                   const KmlSink& out) {
    TrackKmlLines lines(logPath, options, out);
    lines.head(table);
    lines.rows(table, 1, table.rowCount());
    lines.tail();
}

std::string WriteTrackKml(const LogTable& table, std::string_view logPath,
                          const TrackKmlOptions& options, const std::string& path,
                          AtomicFile::Target target) {
    return WriteFileAtomically(
        path,
        [&](AtomicFile& f) {
            WriteTrackKml(table, logPath, options, [&f](std::string_view s) { f.write(s); });
        },
        target);
}

}  // namespace ts

namespace ts {

bool TrackKmlFile::canWriteDuringLoad(const std::string& path) {
    return !AtomicFile::writesInPlace(path);
}

TrackKmlFile::TrackKmlFile(std::string path, AtomicFile::Target target, std::string logPath,
                           TrackKmlOptions options, bool rawGps)
    : path_(std::move(path)),
      target_(target),
      logPath_(std::move(logPath)),
      options_(std::move(options)),
      rawGps_(rawGps) {}

TrackKmlFile::~TrackKmlFile() = default;

void TrackKmlFile::hookInto(LoadOptions& options) {
    options.rowsDone = [this](const LogTable& table, int from, int to, std::string&) {
        rowsDone(table, from, to);
    };
}

void TrackKmlFile::rowsDone(const LogTable& table, int from, int to) {
    if (openFailed_) return;
    if (!file_) {
        file_.emplace(path_, target_);
        if (!file_->open()) {
            openFailed_ = true;  // told after the load, whose own error comes first
            return;
        }
        // As the decoding pass finds it: the column alone, once there is a row.
        TrackKmlOptions options = options_;
        options.rawGpsAltitude = rawGps_ && HasRawGpsColumn(table);
        lines_ = std::make_unique<TrackKmlLines>(logPath_, std::move(options), sink_);
        lines_->head(table);
        from = std::max(from, 1);
    }
    lines_->rows(table, from, to);
}

std::string TrackKmlFile::finish(const LogTable& table, bool rowsHandedOn, bool rawGpsAvailable) {
    if (openFailed_) return file_->error();
    if (lines_ && rowsHandedOn) {
        lines_->tail();
        return file_->commit() ? std::string() : file_->error();
    }
    // Rows of a stream that was given up, or none handed on: the table from the start.
    lines_.reset();
    file_.reset();
    TrackKmlOptions options = options_;
    options.rawGpsAltitude = rawGps_ && rawGpsAvailable;
    return WriteTrackKml(table, logPath_, options, path_, target_);
}

bool HasRawGpsColumn(const LogTable& header) {
    for (int c = 1; c < header.columnCount(); ++c)
        if (header.cell(c, 0) == "ele_raw") return true;
    return false;
}

}  // namespace ts
