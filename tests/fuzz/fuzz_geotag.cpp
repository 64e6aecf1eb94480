// The geotagged copy of a photo of any bytes: every copy the copier calls written must read back
// with Exiv2 as a geotagged copy with the GPS tags given, and its original time must be the
// photo's, as the program's EXIF time reader and Exiv2 see both.
#include <unistd.h>

#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "datetimevalue.h"
#include "exiftime.h"
#include "geotagcopy.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// A folder of its own, on a tmpfs where there is one: the copies are synced to the disk. Kept
// in a plain array, which outlives the exit handler that removes the folder.
const char* WorkFolder() {
    static char folder[64];
    if (folder[0] == '\0') {
        std::snprintf(folder, sizeof folder, "%s/fuzz_geotag.XXXXXX",
                      ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        if (!::mkdtemp(folder)) fail("cannot make a work folder");
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

struct Original {
    std::string photo;      // Exif.Photo.DateTimeOriginal as Exiv2 reads it, "-" for none
    std::string image;      // Exif.Image.DateTimeOriginal
    std::string subSecond;  // Exif.Photo.SubSecTimeOriginal
    bool operator==(const Original&) const = default;
};

// The original-time tags and the GPS tags as Exiv2 reads the file; none when it cannot.
std::optional<Original> ReadTags(const std::string& path, Exiv2::ExifData& exif) {
    try {
        const auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        exif = image->exifData();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string("-") : it->toString();
    };
    return Original{text("Exif.Photo.DateTimeOriginal"), text("Exif.Image.DateTimeOriginal"),
                    text("Exif.Photo.SubSecTimeOriginal")};
}

std::string Gps(const Exiv2::ExifData& exif, const char* tag) {
    const auto it = exif.findKey(Exiv2::ExifKey(std::string("Exif.GPSInfo.") + tag));
    return it == exif.end() ? std::string("-") : it->toString();
}

std::string Show(const std::optional<double>& t) {
    return t ? std::to_string(*t) : std::string("none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ts::MuteExiv2Log();
    const std::string folder = WorkFolder();
    const std::string photo = folder + "/p.jpg", copy = folder + "/out/p.jpg";
    {
        std::ofstream out(photo, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static const ts::GeotagCopier copier("out", QFile::decodeName(folder.c_str()) + "/");
    static const std::string prepared = copier.prepare();
    if (!prepared.empty()) fail(prepared);

    ts::GeotagPoint point;
    point.latitude = -33.8688;
    point.longitude = 151.2093;
    point.altitude = 58.25;
    point.direction = 271.5;
    point.utcTime = *ts::EncodeDate(2024, 3, 1) + ts::EncodeTime(23, 59, 59, 999);
    const ts::GeotagCopyResult result =
        copier.copy(QFile::decodeName(photo.c_str()), "p.jpg", point);
    if (!result.error.empty()) {
        if (::access(copy.c_str(), F_OK) == 0) fail("a failed copy was left: " + result.error);
        return 0;
    }

    Exiv2::ExifData copyTags, photoTags;
    const std::optional<Original> copied = ReadTags(copy, copyTags);
    if (!copied) fail("a copy written does not read with Exiv2");
    const struct {
        const char* tag;
        const char* value;
    } kExpected[] = {
        {"GPSLatitudeRef", "S"},
        {"GPSLatitude", "33/1 52/1 7680000/1000000"},
        {"GPSLongitudeRef", "E"},
        {"GPSLongitude", "151/1 12/1 33480000/1000000"},
        {"GPSAltitudeRef", "0"},
        {"GPSAltitude", "58250/1000"},
        {"GPSImgDirection", "27150/100"},
        {"GPSDateStamp", "2024:03:01"},
        {"GPSTimeStamp", "23/1 59/1 59999/1000"},
    };
    for (const auto& e : kExpected)
        if (Gps(copyTags, e.tag) != e.value)
            fail(std::string("the copy's ") + e.tag + " is " + Gps(copyTags, e.tag));
    if (!ts::IsGeotaggedCopy(copy)) fail("the copy is not known as one");

    // The original time: Exiv2's view of both files, and the one the photo runs use.
    const std::optional<Original> original = ReadTags(photo, photoTags);
    if (original && *original != *copied)
        fail("original time " + original->photo + " | " + original->image + " | " +
             original->subSecond + ", the copy's " + copied->photo + " | " + copied->image + " | " +
             copied->subSecond);
    const std::optional<double> before = ts::ReadExifTime(QFile::decodeName(photo.c_str())).value;
    const std::optional<double> after = ts::ReadExifTime(QFile::decodeName(copy.c_str())).value;
    if (before != after) fail("EXIF time " + Show(before) + ", the copy's " + Show(after));
    std::remove(copy.c_str());
    return 0;
}
