#include "trackkmlwriter.h"

#include <cmath>
#include <filesystem>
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

// One named column, looked up once: its values read as ColumnValue reads them.
class ExportColumn {
  public:
    ExportColumn(const LogTable& table, std::string_view name)
        : table_(table), column_(FindExportColumn(table, name)) {}
    std::string_view value(int row, int field) const {
        return column_ < 0 ? kNotFound : CellField(table_.cell(column_, row), field);
    }

  private:
    const LogTable& table_;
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

void WriteTrackKml(const LogTable& table, std::string_view logPath, const TrackKmlOptions& options,
                   const KmlSink& out) {
    const std::string logName = os::Utf8Of(os::PathOf(std::string(logPath)).filename());
    const ExportColumn lat(table, "lat"), lon(table, "lon"), time(table, "time");
    const ExportColumn eleRaw(table, "ele_raw"), altimeter(table, "Altimeter");
    const ExportColumn compass(table, "compass");

    TrackLines l(out);
    l.add(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    l.add(0, "<kml xmlns=\"" + XmlEscape(options.kmlNamespace, true) + "\" xmlns:gx=\"" +
                 XmlEscape(options.gxNamespace, true) + "\" >");
    l.add(0, "<Document>");
    l.add(1, "<name>TrackScope: " + XmlEscape(logName) + "</name>");
    if (const std::string_view first = time.value(1, 0); first != kNotFound)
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

    for (int r = 1; r < table.rowCount(); ++r) {
        // The height is read first: a row without one adds no line at all.
        std::optional<double> height;
        if (options.rawGpsAltitude) {
            height = ReadDecimal(eleRaw.value(r, 0));
        } else if (const auto baro = ReadDecimal(altimeter.value(r, 1))) {
            height = *baro * 0.05;
        }
        if (!height) continue;

        const std::string when = DecimalPoint(time.value(r, 0));
        if (when != kNotFound) l.add(1, "<when>" + XmlEscape(when) + "</when>");
        // Blank-separated, as gx:coord is defined; readers that split on blanks only
        // (gpsbabel, libkml) refuse commas.
        const std::string coord = DecimalPoint(lon.value(r, 0)) + " " +
                                  DecimalPoint(lat.value(r, 0)) + " " +
                                  DecimalPoint(FormatPattern(*height, "##0.00"));
        l.add(1, "<gx:coord>" + XmlEscape(coord) + "</gx:coord>");
        if (const auto heading = Heading(compass.value(r, 0)))
            l.add(1, "<gx:angles>" + *heading + " 0 0</gx:angles>");
    }

    l.add(1, "</gx:Track>");
    l.add(1, "</Placemark>");
    l.add(0, "</Document>");
    l.add(0, "</kml>");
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
