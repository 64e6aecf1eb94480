#include "geotagcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "atomicfile.h"
#include "datetimevalue.h"
#include "exiftags.h"
#include "exiftime.h"
#include "numbertext.h"
#include "platform.h"

namespace ts {
namespace {

constexpr const char* kGps = "Exif.GPSInfo.";

std::string LocalName(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string ErrnoText(int err) { return std::strerror(err); }

// A file read whole through a descriptor opened for reading only: a regular file, never an
// open that waits on a FIFO.
struct FileBytes {
    std::string bytes;
    os::FileTime modified;
    unsigned mode = 0;
    std::string problem;
};

// At most `limit` bytes from the start.
FileBytes ReadWhole(const std::string& path, bool followLinks = true,
                    size_t limit = static_cast<size_t>(-1)) {
    FileBytes out;
    std::string error;
    std::optional<os::InputFile> file = os::InputFile::OpenRegular(path, error, followLinks);
    if (!file) {
        out.problem = error == os::kNotRegularFile
                          ? error
                          : "cannot open the photo (" + ErrnoText(errno) + ")";
        return out;
    }
    const os::Node node = file->info();
    out.modified = node.modified;
    out.mode = node.mode;
    out.bytes.resize(std::min(static_cast<size_t>(node.size), limit));
    size_t done = 0;
    while (done < out.bytes.size()) {
        const long long n = file->read(out.bytes.data() + done, out.bytes.size() - done);
        if (n < 0) {
            out.problem = "cannot read the photo (" + ErrnoText(errno) + ")";
            break;
        }
        if (n == 0) break;  // shrunk while read
        done += static_cast<size_t>(n);
    }
    out.bytes.resize(done);
    return out;
}

// Where a JPEG's EXIF block lies: the APP1 segment that starts with "Exif\0\0", or where
// one goes (after the SOI marker and any APP0, which JFIF wants first).
struct ExifPlace {
    size_t begin = 0;  // the segment's marker
    size_t end = 0;    // past the segment; begin == end when there is none
    std::string problem;
};

constexpr std::string_view kExifHeader("Exif\0\0", 6);
constexpr size_t kMaxSegment = 65535;  // length field included

// Whether a length field follows the marker, as Exiv2 reads the segments before the image
// data: the frames (C0 to CF, DHT among them), DQT, DRI, APPn and COM. The markers JPEG has
// stand alone (RSTn, SOI, EOI, TEM) do so here too, and so does every other one (reserved,
// DNL, JPGn), which no photo has before its image data: a copy must carry its tags where
// Exiv2 looks for them.
bool MarkerHasLength(unsigned char marker) {
    return (marker >= 0xC0 && marker <= 0xCF) || marker == 0xDB || marker == 0xDD ||
           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

ExifPlace FindExif(std::string_view jpeg) {
    ExifPlace place;
    if (jpeg.size() < 4 || jpeg.substr(0, 2) != "\xFF\xD8") {
        place.problem = "not a JPEG image";
        return place;
    }
    size_t at = 2;
    bool leadingApp0 = true;
    place.begin = place.end = at;
    while (true) {
        // Bytes before a marker are padding, and a marker may have any number of fill bytes.
        while (at < jpeg.size() && jpeg[at] != '\xFF') ++at;
        while (at < jpeg.size() && jpeg[at] == '\xFF') ++at;
        if (at >= jpeg.size()) {
            place.problem = "not a JPEG image: its segments break off";
            return place;
        }
        const size_t markerAt = at - 1;
        const auto marker = static_cast<unsigned char>(jpeg[at++]);
        if (marker == 0xDA || marker == 0xD9) return place;  // the image data: no EXIF block
        if (!MarkerHasLength(marker)) {
            leadingApp0 = false;
            continue;
        }
        if (at + 2 > jpeg.size()) {
            place.problem = "not a JPEG image: its segments break off";
            return place;
        }
        const size_t length =
            static_cast<unsigned char>(jpeg[at]) * 256u + static_cast<unsigned char>(jpeg[at + 1]);
        if (length < 2 || at + length > jpeg.size()) {
            place.problem = "not a JPEG image: a segment runs past its end";
            return place;
        }
        // A segment too short for the header is no EXIF block, whatever follows it.
        if (marker == 0xE1 && length >= 2 + kExifHeader.size() &&
            jpeg.substr(at + 2, kExifHeader.size()) == kExifHeader) {
            place.begin = markerAt;
            place.end = at + length;
            return place;
        }
        at += length;
        leadingApp0 = leadingApp0 && marker == 0xE0;
        if (leadingApp0) place.begin = place.end = at;
    }
}

// The TIFF structure inside the EXIF segment.
std::string_view ExifTiff(std::string_view jpeg, const ExifPlace& place) {
    const size_t from = place.begin + 4 + kExifHeader.size();
    if (place.begin == place.end || place.end < from) return {};
    return jpeg.substr(from, place.end - from);
}

// The marker as the tag holds it: the character code, then the text.
std::string MarkerBytes() {
    const Exiv2::CommentValue marker(std::string("charset=Ascii ") + kGeotagMarker);
    std::string raw(static_cast<size_t>(marker.size()), '\0');
    marker.copy(reinterpret_cast<Exiv2::byte*>(raw.data()), Exiv2::littleEndian);
    return raw;
}

void Put(Exiv2::ExifData& exif, const char* tag, const Exiv2::Value& value) {
    exif.add(Exiv2::ExifKey(std::string(kGps) + tag), &value);
}

// With the terminating NUL that EXIF counts: AsciiValue's constructor leaves it out, its
// read() adds it.
void PutAscii(Exiv2::ExifData& exif, const char* tag, const std::string& text) {
    Exiv2::AsciiValue value;
    value.read(text);
    Put(exif, tag, value);
}

void PutBytes(Exiv2::ExifData& exif, const char* tag, std::initializer_list<Exiv2::byte> bytes) {
    const std::vector<Exiv2::byte> data(bytes);
    Put(exif, tag,
        Exiv2::DataValue(data.data(), static_cast<long>(data.size()), Exiv2::invalidByteOrder,
                         Exiv2::unsignedByte));
}

void PutRationals(Exiv2::ExifData& exif, const char* tag,
                  std::initializer_list<std::pair<long long, long long>> parts) {
    Exiv2::URationalValue value;
    for (const auto& [n, d] : parts)
        value.value_.emplace_back(static_cast<uint32_t>(n), static_cast<uint32_t>(d));
    Put(exif, tag, value);
}

// Degrees, minutes and seconds to the microsecond of arc (3e-8 m): finer than the log.
void PutDegrees(Exiv2::ExifData& exif, const char* tag, double degrees) {
    constexpr long long kPerMinute = 60'000'000;
    const long long micro = std::llround(std::fabs(degrees) * 3600e6);
    PutRationals(exif, tag,
                 {{micro / (60 * kPerMinute), 1},
                  {micro / kPerMinute % 60, 1},
                  {micro % kPerMinute, 1'000'000}});
}

using Notes = std::vector<std::string>;

void PutTime(Exiv2::ExifData& exif, double utcTime, Notes& notes) {
    using namespace std::chrono;
    const long long ms = std::llround(utcTime * kMsPerDay);
    constexpr long long kDay = 86'400'000;
    const long long day = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
    const long long ofDay = ms - day * kDay;
    const year_month_day date{sys_days(1899y / December / 30) + days(day)};
    if (!date.ok() || date.year() < 1y || date.year() > 9999y) {
        notes.push_back("no GPS time tags: the date does not fit GPSDateStamp");
        return;
    }
    PutRationals(exif, "GPSTimeStamp",
                 {{ofDay / 3'600'000, 1}, {ofDay / 60'000 % 60, 1}, {ofDay % 60'000, 1000}});
    char text[16];
    std::snprintf(text, sizeof text, "%04d:%02u:%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    PutAscii(exif, "GPSDateStamp", text);
}

// GPSAltitude is one unsigned rational, here in millimetres.
constexpr double kMaxAltitudeMm = 4294967295.0;

// The copy's GPS tags are the log's alone: a camera's own (its DOP, speed, a stale fix) would
// not belong to the position written.
void SetGpsTags(Exiv2::ExifData& exif, const GeotagPoint& p, Notes& notes) {
    for (auto it = exif.begin(); it != exif.end();)
        it = it->groupName() == "GPSInfo" ? exif.erase(it) : std::next(it);
    PutBytes(exif, "GPSVersionID", {2, 3, 0, 0});
    PutAscii(exif, "GPSLatitudeRef", p.latitude < 0 ? "S" : "N");
    PutDegrees(exif, "GPSLatitude", p.latitude);
    PutAscii(exif, "GPSLongitudeRef", p.longitude < 0 ? "W" : "E");
    PutDegrees(exif, "GPSLongitude", p.longitude);
    if (p.altitude) {
        const double mm = std::round(std::fabs(*p.altitude) * 1000);
        if (mm <= kMaxAltitudeMm) {
            PutBytes(exif, "GPSAltitudeRef", {static_cast<Exiv2::byte>(*p.altitude < 0 ? 1 : 0)});
            PutRationals(exif, "GPSAltitude", {{static_cast<long long>(mm), 1000}});
        } else {
            notes.push_back("no altitude tags: the height " +
                            ShortestText(*p.altitude, Exponent::PastE15) +
                            " m does not fit GPSAltitude");
        }
    }
    if (p.utcTime) PutTime(exif, *p.utcTime, notes);
    if (p.direction) {
        double direction = std::fmod(*p.direction, 360.0);
        if (direction < 0) direction += 360;
        PutAscii(exif, "GPSImgDirectionRef", "M");
        PutRationals(exif, "GPSImgDirection", {{std::llround(direction * 100) % 36000, 100}});
    }
    PutAscii(exif, "GPSMapDatum", "WGS-84");
    Put(exif, "GPSProcessingMethod",
        Exiv2::CommentValue(std::string("charset=Ascii ") + kGeotagMarker));
}

// A tag as Exiv2 holds it: its type and bytes (little-endian), to compare what was written
// with what reads back.
using TagBytes = std::map<std::string, std::pair<int, std::string>>;

TagBytes GpsTagBytes(const Exiv2::ExifData& exif) {
    TagBytes out;
    for (const Exiv2::Exifdatum& d : exif) {
        if (d.groupName() != "GPSInfo") continue;
        std::string raw(static_cast<size_t>(d.size()), '\0');
        d.copy(reinterpret_cast<Exiv2::byte*>(raw.data()), Exiv2::littleEndian);
        out[d.key()] = {d.typeId(), std::move(raw)};
    }
    return out;
}

// The tags that a copy must keep: its position, and the original time a later run may place
// it by.
bool MustKeep(const std::string& key) {
    return key.rfind(kGps, 0) == 0 || key == "Exif.Photo.DateTimeOriginal" ||
           key == "Exif.Image.DateTimeOriginal" || key == "Exif.Photo.SubSecTimeOriginal";
}

// The new EXIF segment's payload (header and TIFF structure), or why there is none. Exiv2
// leaves out the largest tags when the block would not fit a JPEG segment: those are named.
std::string EncodeExif(std::string_view oldTiff, const Exiv2::ExifData& exif,
                       Exiv2::ByteOrder order, std::string& segment, Notes& notes) {
    std::string tiff(oldTiff);
    auto* data = reinterpret_cast<Exiv2::byte*>(tiff.data());
    const auto size = static_cast<uint32_t>(tiff.size());
    Exiv2::Blob blob;
    if (Exiv2::ExifParser::encode(blob, data, size, order, exif) == Exiv2::wmIntrusive)
        tiff.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    Exiv2::ExifData written;
    Exiv2::ExifParser::decode(written, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                              static_cast<uint32_t>(tiff.size()));
    std::set<std::string> kept, dropped;
    for (const Exiv2::Exifdatum& d : written) kept.insert(d.key());
    for (const Exiv2::Exifdatum& d : exif)
        if (!kept.count(d.key())) dropped.insert(d.key());
    std::string names;
    for (const std::string& key : dropped) {
        if (MustKeep(key)) return "its EXIF block would not fit a JPEG segment with " + key;
        names += (names.empty() ? "" : ", ") + key;
    }
    if (!names.empty())
        notes.push_back("left out so that the EXIF block fits its segment: " + names);
    segment = std::string(kExifHeader) + tiff;
    if (segment.size() + 2 > kMaxSegment) return "its EXIF block would not fit a JPEG segment";
    return {};
}

// Why the written copy does not read back with the GPS tags it was given; empty when it does.
std::string ReadBackProblem(const std::string& path, const TagBytes& gps) {
    Exiv2::ExifData exif;
    if (std::string problem = ReadExifTags(path, exif, false); !problem.empty())
        return "the copy does not read back (" + problem + ")";
    if (GpsTagBytes(exif) != gps) return "Exiv2 does not read the copy's GPS tags back";
    return {};
}

bool IsOutOfSpace(const std::string& error) {
    // The atomic writer names the reason by its system text.
    return error.find(std::string("(") + std::strerror(ENOSPC) + ")") != std::string::npos;
}

// The record's numbers already use "." as their decimal separator.
std::optional<double> FiniteNumber(const std::string& text) {
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<GeotagPoint> GeotagPointOf(const PhotoLogData& r) {
    const auto lat = FiniteNumber(r.latitude);
    const auto lon = FiniteNumber(r.longitude);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    GeotagPoint p;
    p.latitude = *lat;
    p.longitude = *lon;
    p.altitude = FiniteNumber(r.heightSea);
    p.direction = r.heading;
    p.utcTime = ReadGpsDateTimeWithFraction(r.time);
    return p;
}

bool IsGeotaggedCopy(const std::string& path) {
    // The EXIF block lies among the first segments: no need to read the image.
    constexpr size_t kHead = size_t{256} << 10;
    const FileBytes file = ReadWhole(path, false, kHead);
    const ExifPlace place = FindExif(file.bytes);
    const std::string_view tiff = ExifTiff(file.bytes, place);
    if (!file.problem.empty() || !place.problem.empty() || tiff.empty()) return false;
    MuteExiv2Log();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                  static_cast<uint32_t>(tiff.size()));
        const auto it = exif.findKey(Exiv2::ExifKey(std::string(kGps) + "GPSProcessingMethod"));
        if (it == exif.end()) return false;
        std::string raw(static_cast<size_t>(it->size()), '\0');
        it->copy(reinterpret_cast<Exiv2::byte*>(raw.data()), Exiv2::littleEndian);
        return raw == MarkerBytes();
    } catch (const std::exception&) {
        return false;
    }
}

GeotagCopier::GeotagCopier(const QString& folder, const QString& photoFolder)
    : photoFolder_(photoFolder),
      folder_(folder.isEmpty()
                  ? folder
                  : QDir::cleanPath(os::IsAbsolute(folder.toStdString()) ? folder
                                                                         : photoFolder + folder)) {}

std::string GeotagCopier::prepare() const {
    const std::string name = folder_.toStdString();
    if (folder_.isEmpty()) return "no folder given for the geotagged copies";
    const std::string local = LocalName(folder_);
    const os::Node::Kind kind = os::Inspect(local, true).kind;
    if (kind != os::Node::Kind::Missing && kind != os::Node::Kind::Directory)
        return name + ": not a folder; choose another folder for the geotagged copies";
    std::error_code ec;
    std::filesystem::create_directories(local, ec);
    if (ec) return name + ": cannot create the folder (" + ec.message() + ")";
    const QString own =
        QFileInfo(photoFolder_.isEmpty() ? QStringLiteral(".") : photoFolder_).canonicalFilePath();
    if (QFileInfo(folder_).canonicalFilePath() == own)
        return name + ": this is the photos' own folder; choose another folder for the " +
               "geotagged copies";
    if (!os::CanWriteIn(local))
        return name + ": cannot write in the folder (" + ErrnoText(errno) + ")";
    return {};
}

GeotagCopyResult GeotagCopier::copy(const QString& photoPath, const std::string& name,
                                    const GeotagPoint& point) const {
    GeotagCopyResult result;
    if (!IsPlainName(name)) {
        result.error = "not a plain file name";
        return result;
    }
    const std::string target = LocalName(folder_) + "/" + name;
    if (os::Inspect(target, false).kind != os::Node::Kind::Missing && !IsGeotaggedCopy(target)) {
        result.error = folder_.toStdString() + "/" + name +
                       " is there and is no copy written by this option; it is left as it is";
        return result;
    }

    const FileBytes photo = ReadWhole(LocalName(photoPath));
    const ExifPlace place = FindExif(photo.bytes);
    result.error = !photo.problem.empty() ? photo.problem : place.problem;
    if (!result.error.empty()) return result;
    // Exiv2 encodes the new EXIF block; it replaces the old one in an otherwise untouched copy
    // of the photo. Exiv2's own JPEG writer would also rewrite or drop other segments.
    std::string segment;
    TagBytes gps;
    MuteExiv2Log();
    try {
        const std::string_view tiff = ExifTiff(photo.bytes, place);
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            tiff.empty()
                ? Exiv2::littleEndian
                : Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                            static_cast<uint32_t>(tiff.size()));
        SetGpsTags(exif, point, result.notes);
        gps = GpsTagBytes(exif);
        result.error = EncodeExif(tiff, exif, order, segment, result.notes);
    } catch (const std::exception& e) {
        result.error = std::string("cannot write its tags: ") + e.what();
    }
    if (!result.error.empty()) return result;
    const size_t length = segment.size() + 2;
    const std::string_view bytes(photo.bytes);
    result.error = WriteFileAtomically(
        target,
        [&](AtomicFile& f) {
            f.write(bytes.substr(0, place.begin));
            f.write(std::string{'\xFF', '\xE1', static_cast<char>(length >> 8),
                                static_cast<char>(length & 0xFF)});
            f.write(segment);
            f.write(bytes.substr(place.end));
        },
        AtomicFile::Target::ReplaceName);
    if (!result.error.empty()) {
        result.outOfSpace = IsOutOfSpace(result.error);
        return result;
    }
    // The copy gets the photo's permission bits (the temporary file had the owner's only), as
    // `cp` gives them when it cannot keep the owner: never set-user-ID, set-group-ID or
    // sticky, which on a copy the tool's user owns would run with that user's rights. Then
    // its modification time, so tools that order photos by file time see the same order.
    os::SetModeAndTime(target, photo.mode & 0777, photo.modified);
    result.error = ReadBackProblem(target, gps);
    if (!result.error.empty()) {
        os::RemoveFile(target.c_str());
        result.error += "; it is removed";
        result.notes.clear();
    }
    return result;
}

}  // namespace ts
