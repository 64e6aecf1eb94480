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
#include <string_view>

#include "atomicfile.h"
#include "datetimevalue.h"
#include "exiftime.h"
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
        while (at + 1 < jpeg.size() && jpeg[at] == '\xFF' && jpeg[at + 1] == '\xFF') ++at;
        if (at + 4 > jpeg.size() || jpeg[at] != '\xFF') {
            place.problem = "not a JPEG image: its segments break off";
            return place;
        }
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) return place;  // the image data: no EXIF block
        const size_t length = static_cast<unsigned char>(jpeg[at + 2]) * 256u +
                              static_cast<unsigned char>(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            place.problem = "not a JPEG image: a segment runs past its end";
            return place;
        }
        if (marker == 0xE1 && jpeg.substr(at + 4, kExifHeader.size()) == kExifHeader) {
            place.begin = at;
            place.end = at + 2 + length;
            return place;
        }
        at += 2 + length;
        leadingApp0 = leadingApp0 && marker == 0xE0;
        if (leadingApp0) place.begin = place.end = at;
    }
}

// The TIFF structure inside the EXIF segment.
std::string_view ExifTiff(std::string_view jpeg, const ExifPlace& place) {
    if (place.begin == place.end) return {};
    const size_t from = place.begin + 4 + kExifHeader.size();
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

void PutAscii(Exiv2::ExifData& exif, const char* tag, const std::string& text) {
    Put(exif, tag, Exiv2::AsciiValue(text));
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

void PutTime(Exiv2::ExifData& exif, double utcTime) {
    using namespace std::chrono;
    const long long ms = std::llround(utcTime * kMsPerDay);
    constexpr long long kDay = 86'400'000;
    const long long day = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
    const long long ofDay = ms - day * kDay;
    const year_month_day date{sys_days(1899y / December / 30) + days(day)};
    PutRationals(exif, "GPSTimeStamp",
                 {{ofDay / 3'600'000, 1}, {ofDay / 60'000 % 60, 1}, {ofDay % 60'000, 1000}});
    char text[16];
    std::snprintf(text, sizeof text, "%04d:%02u:%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    PutAscii(exif, "GPSDateStamp", text);
}

// The copy's GPS tags are the log's alone: a camera's own (its DOP, speed, a stale fix) would
// not belong to the position written.
void SetGpsTags(Exiv2::ExifData& exif, const GeotagPoint& p) {
    for (auto it = exif.begin(); it != exif.end();)
        it = it->groupName() == "GPSInfo" ? exif.erase(it) : std::next(it);
    PutBytes(exif, "GPSVersionID", {2, 3, 0, 0});
    PutAscii(exif, "GPSLatitudeRef", p.latitude < 0 ? "S" : "N");
    PutDegrees(exif, "GPSLatitude", p.latitude);
    PutAscii(exif, "GPSLongitudeRef", p.longitude < 0 ? "W" : "E");
    PutDegrees(exif, "GPSLongitude", p.longitude);
    if (p.altitude) {
        PutBytes(exif, "GPSAltitudeRef", {static_cast<Exiv2::byte>(*p.altitude < 0 ? 1 : 0)});
        PutRationals(exif, "GPSAltitude", {{std::llround(std::fabs(*p.altitude) * 1000), 1000}});
    }
    if (p.utcTime) PutTime(exif, *p.utcTime);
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
    p.direction = FiniteNumber(r.yaw);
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

std::string GeotagCopier::copy(const QString& photoPath, const std::string& name,
                               const GeotagPoint& point) const {
    if (!IsPlainName(name)) return "not a plain file name";
    const std::string target = LocalName(folder_) + "/" + name;
    if (os::Inspect(target, false).kind != os::Node::Kind::Missing && !IsGeotaggedCopy(target))
        return folder_.toStdString() + "/" + name +
               " is there and is no copy written by this option; it is left as it is";

    const FileBytes photo = ReadWhole(LocalName(photoPath));
    if (!photo.problem.empty()) return photo.problem;
    const ExifPlace place = FindExif(photo.bytes);
    if (!place.problem.empty()) return place.problem;
    // Exiv2 encodes the new EXIF block; it replaces the old one in an otherwise untouched copy
    // of the photo. Exiv2's own JPEG writer would also rewrite or drop other segments.
    std::string segment(kExifHeader);
    MuteExiv2Log();
    try {
        std::string tiff(ExifTiff(photo.bytes, place));
        auto* data = reinterpret_cast<Exiv2::byte*>(tiff.data());
        const auto size = static_cast<uint32_t>(tiff.size());
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            tiff.empty() ? Exiv2::littleEndian : Exiv2::ExifParser::decode(exif, data, size);
        SetGpsTags(exif, point);
        Exiv2::Blob blob;
        if (Exiv2::ExifParser::encode(blob, data, size, order, exif) == Exiv2::wmIntrusive)
            segment.append(reinterpret_cast<const char*>(blob.data()), blob.size());
        else
            segment += tiff;
    } catch (const std::exception& e) {
        return std::string("cannot write its tags: ") + e.what();
    }
    if (segment.size() + 2 > kMaxSegment) return "its EXIF block would not fit a JPEG segment";
    const size_t length = segment.size() + 2;
    const std::string_view bytes(photo.bytes);
    const std::string error = WriteFileAtomically(
        target,
        [&](AtomicFile& f) {
            f.write(bytes.substr(0, place.begin));
            f.write(std::string{'\xFF', '\xE1', static_cast<char>(length >> 8),
                                static_cast<char>(length & 0xFF)});
            f.write(segment);
            f.write(bytes.substr(place.end));
        },
        AtomicFile::Target::ReplaceName);
    if (!error.empty()) return error;
    // The copy gets the photo's permissions (the temporary file had the owner's only) and its
    // modification time, so tools that order photos by file time see the same order.
    os::SetModeAndTime(target, photo.mode, photo.modified);
    return {};
}

}  // namespace ts
