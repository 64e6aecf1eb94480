#include "photologwriter.h"

#include <utility>

#include "atomicfile.h"
#include "csvwriter.h"
#include "numbertext.h"
#include "xmltext.h"

namespace ts {
namespace {

constexpr const char* kEol = "\r\n";
constexpr const char* kIcon =
    "<Icon><href>http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png</href></Icon>";

// A comma-separated field as RFC 4180 has it, so that ordinary names are written as they are.
std::string CommaField(std::string_view text) { return CsvWriter::quoteField(text, kPhotoLogCsv); }

// The lines before the first placemark, with their leading spaces and tabs.
constexpr const char* kKmlHead[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    ("<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
     ">"),
    "<Document>",
    " <name>VD Fotolog</name>",
    " <Style id=\"VD_gps-style\">",
    "   <LineStyle>",
    "      <color>ff0000ff</color>",
    "      <width>2</width>",
    "   </LineStyle>",
    "   <PolyStyle>",
    "     \t<color>5f000000</color>",
    "   </PolyStyle>",
    "   ICON",
    "  <BalloonStyle id=\"ID001\">",
    "    <displayMode>hide</displayMode>",
    "  </BalloonStyle>",
    " </Style>",
    " <Style id=\"sn_hide\">",
    "   ICON",
    " \t\t<LabelStyle>",
    " \t\t\t<scale>0</scale>",
    " \t\t</LabelStyle>",
    " \t</Style>",
    " \t<Style id=\"sh_style\">",
    "   ICON",
    " \t\t<LabelStyle>",
    " \t\t\t<scale>1.1</scale>",
    " \t\t</LabelStyle>",
    " \t</Style>",
    " \t<StyleMap id=\"msn_hide\">",
    "   ICON",
    " \t\t<Pair>",
    " \t\t\t<key>normal</key>",
    " \t\t\t<styleUrl>#sn_hide</styleUrl>",
    " \t\t</Pair>",
    " \t\t<Pair>",
    " \t\t\t<key>highlight</key>",
    " \t\t\t<styleUrl>#sh_style</styleUrl>",
    " \t\t</Pair>",
    " \t</StyleMap>",
};

void AddLine(std::string& out, std::string_view line) {
    out += line;
    out += kEol;
}

std::string TextFile(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) AddLine(out, line);
    return out;
}

}  // namespace

PhotoLogWriter::PhotoLogWriter(PhotoLogFormat format, PhotoHeight height)
    : format_(format), height_(height) {
    if (format_ == PhotoLogFormat::Agisoft) {
        lines_ = {"# VD Photolog (Agisoft format)",
                  "# Filename\tLatitude\tLongitude\tHeight_GPS\tHeight_Baro\tYaw"};
    } else if (format_ == PhotoLogFormat::Pix4D) {
        lines_ = {"# VD Photolog (Pix4D format)", "# Filename,Latitude,Longitude,Height_Baro"};
    }
}

std::string PhotoLogWriter::add(PhotoLogData r, std::string_view photoName) {
    const std::string name(photoName);
    const std::string& height = height_ == PhotoHeight::Sea ? r.heightSea : r.heightBaro;
    switch (format_) {
        case PhotoLogFormat::Agisoft: {
            // A tab would shift the columns, a line break start a record of its own.
            const std::pair<const char*, const std::string*> fields[] = {
                {"name", &name},
                {"latitude", &r.latitude},
                {"longitude", &r.longitude},
                {"GPS height", &r.heightGps},
                {"barometric height", &height},
                {"yaw", &r.yaw}};
            for (const auto& [field, text] : fields)
                if (text->find_first_of("\t\r\n") != std::string::npos)
                    return std::string("the ") + field + " holds a tab or line break";
            lines_.push_back(name + '\t' + r.latitude + '\t' + r.longitude + '\t' + r.heightGps +
                             '\t' + height + '\t' + r.yaw);
            break;
        }
        case PhotoLogFormat::Pix4D:
            lines_.push_back(CommaField(name) + ',' + CommaField(r.latitude) + ',' +
                             CommaField(r.longitude) + ',' + CommaField(height));
            break;
        case PhotoLogFormat::Kml:
            r.fileName = name;
            records_.push_back(std::move(r));
            break;
    }
    return {};
}

std::string PhotoLogWriter::finish(const std::string& fileName, bool aborted,
                                   const Message& message) {
    const auto say = [&](const char* line) {
        if (message) message(line);
    };
    if (format_ == PhotoLogFormat::Kml) {
        say("Writing KML output file...");
        const KmlPhotoLogResult written = WriteKmlPhotoLog(fileName, records_);
        records_.clear();
        if (!written.error.empty()) return written.error;
    } else {
        if (aborted) return {};
        say("Writing output file...");
        const std::string text = TextFile(lines_);
        const std::string error =
            WriteFileAtomically(fileName, [&](AtomicFile& f) { f.write(text); });
        if (!error.empty()) return error;
    }
    say("Finished !");
    return {};
}

std::string PhotoLogWriter::outputFileName(const std::string& fileName, PhotoLogFormat format) {
    return format == PhotoLogFormat::Kml ? KmlFileName(fileName) : fileName;
}

std::string KmlFileName(std::string_view fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(hasExtension ? fileName.substr(0, dot) : fileName) + ".kml";
}

std::string KmlPhotoLogText(const std::vector<PhotoLogData>& records) {
    std::string out;
    for (std::string_view line : kKmlHead) {
        const size_t icon = line.find("ICON");
        if (icon == std::string_view::npos) {
            AddLine(out, line);
        } else {
            AddLine(out, std::string(line.substr(0, icon)) + kIcon);
        }
    }
    for (const PhotoLogData& r : records) {
        AddLine(out, " <Placemark><styleUrl>#VD_gps-style</styleUrl>");
        AddLine(out, " <gx:balloonVisibility>0</gx:balloonVisibility>");
        if (r.time != "not found")
            AddLine(out, " <when>" + XmlEscape(DecimalPoint(r.time)) + "</when>");
        AddLine(out, "<Point>");
        AddLine(out, "  <coordinates>" + XmlEscape(DecimalPoint(r.longitude)) + "," +
                         XmlEscape(DecimalPoint(r.latitude)) + "</coordinates>");
        AddLine(out, "</Point>");
        AddLine(out, "<name>" + XmlEscape(r.fileName) + "</name>");
        AddLine(out, "<styleUrl>#msn_hide</styleUrl>");
        AddLine(out, " </Placemark>");
    }
    AddLine(out, "</Document>");
    AddLine(out, "</kml>");
    return out;
}

KmlPhotoLogResult WriteKmlPhotoLog(const std::string& fileName,
                                   const std::vector<PhotoLogData>& records) {
    KmlPhotoLogResult result;
    result.fileName = KmlFileName(fileName);
    const std::string text = KmlPhotoLogText(records);
    result.error = WriteFileAtomically(result.fileName, [&](AtomicFile& f) { f.write(text); });
    return result;
}

}  // namespace ts
