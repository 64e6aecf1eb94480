#include "geotagcopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <map>

#include "datetimevalue.h"
#include "exiftime.h"
#include "logloader.h"
#include "photofolder.h"
#include "photologrun.h"
#include "photologwriter.h"

using namespace ts;

namespace {

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string ReadBytes(const QString& path) {
    std::ifstream in(Local(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Modification time to the nanosecond.
std::pair<long, long> Modified(const QString& path) {
    struct stat st {};
    ::stat(Local(path).c_str(), &st);
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string Segment(unsigned char marker, const std::string& payload) {
    const size_t size = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(size >> 8),
                       static_cast<char>(size & 0xFF)} +
           payload;
}

// Every JPEG segment but the EXIF one, in order, then the image data from its scan on.
std::vector<std::string> SegmentsBesidesExif(const std::string& jpeg) {
    std::vector<std::string> out;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at + 1]) != 0xDA) {
        const size_t size = static_cast<unsigned char>(jpeg[at + 2]) * 256u +
                            static_cast<unsigned char>(jpeg[at + 3]);
        const std::string segment = jpeg.substr(at, size + 2);
        if (segment.compare(1, 1, "\xE1") != 0 || segment.compare(4, 6, std::string("Exif\0\0", 6)))
            out.push_back(segment);
        at += size + 2;
    }
    out.push_back(jpeg.substr(at));
    return out;
}

constexpr const char* kXmp =
    "http://ns.adobe.com/xap/1.0/\0<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"  dc:format=\"image/jpeg\"/></rdf:RDF>"
    "</x:xmpmeta>   <?xpacket end=\"w\"?>";

// A photo as a camera and its software leave it: camera tags, a GPS block of the camera's own,
// an XMP packet, an ICC profile segment and a comment.
bool WriteCameraPhoto(const QString& folder, const QString& name, QTime time) {
    if (!test::WritePhoto(folder, name, time)) return false;
    const QString path = folder + "/" + name;
    auto image = Exiv2::ImageFactory::open(Local(path));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "VELDRONA";
    exif["Exif.Image.Model"] = "Survey Cam";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 800);
    exif["Exif.Photo.UserComment"] = "charset=Ascii field 7";
    exif["Exif.GPSInfo.GPSSpeed"] = Exiv2::URational(3, 1);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "S";
    image->writeMetadata();
    image.reset();
    // The other segments go in as other software writes them, after the EXIF one.
    std::string jpeg = ReadBytes(path);
    size_t exifEnd = 2;
    for (bool exifSeen = false; !exifSeen && exifEnd + 10 < jpeg.size();) {
        exifSeen = jpeg.compare(exifEnd + 4, 4, "Exif") == 0;
        exifEnd += 2 + static_cast<unsigned char>(jpeg[exifEnd + 2]) * 256u +
                   static_cast<unsigned char>(jpeg[exifEnd + 3]);
    }
    const std::string xmp(kXmp, 29 + std::strlen(kXmp + 29));
    jpeg.insert(exifEnd, Segment(0xE1, xmp) +
                             Segment(0xE2, std::string("ICC_PROFILE\0\1\1abc", 17)) +
                             Segment(0xFE, "taken on a survey"));
    return test::WriteFile(path, jpeg) &&
           test::SetModified(path, QDateTime(QDate(2024, 3, 1), time));
}

struct Tag {
    int type = 0;
    std::string raw;
    bool operator==(const Tag&) const = default;
    friend void PrintTo(const Tag& t, std::ostream* os) { *os << t.type << ":" << t.raw; }
};

// The EXIF tags by key, raw bytes and type: the GPS ones or all others.
std::map<std::string, Tag> Tags(const QString& path, bool gps) {
    std::map<std::string, Tag> out;
    auto image = Exiv2::ImageFactory::open(Local(path));
    image->readMetadata();
    for (const Exiv2::Exifdatum& d : image->exifData()) {
        // The pointers to the sub-blocks are where those lie, not what they say.
        if ((d.groupName() == "GPSInfo") != gps || d.key() == "Exif.Image.GPSTag" ||
            d.key() == "Exif.Image.ExifTag")
            continue;
        std::string raw(static_cast<size_t>(d.size()), '\0');
        d.copy(reinterpret_cast<Exiv2::byte*>(raw.data()), Exiv2::littleEndian);
        out[d.key()] = {d.typeId(), raw};
    }
    return out;
}

struct GpsRead {
    std::map<std::string, std::string> text;  // by tag name, as Exiv2 writes the value
    double latitude = 0, longitude = 0, altitude = 0, direction = 0;
};

double Rational(const Exiv2::Exifdatum& d, long n) {
    const Exiv2::Rational r = d.toRational(n);
    return static_cast<double>(r.first) / r.second;
}

double Degrees(const Exiv2::Exifdatum& d) {
    return Rational(d, 0) + Rational(d, 1) / 60 + Rational(d, 2) / 3600;
}

GpsRead ReadGps(const QString& path) {
    GpsRead g;
    auto image = Exiv2::ImageFactory::open(Local(path));
    image->readMetadata();
    for (const Exiv2::Exifdatum& d : image->exifData()) {
        if (d.groupName() != "GPSInfo") continue;
        g.text[d.tagName()] = d.value().toString();
        if (d.tagName() == "GPSLatitude") g.latitude = Degrees(d);
        if (d.tagName() == "GPSLongitude") g.longitude = Degrees(d);
        if (d.tagName() == "GPSAltitude") g.altitude = Rational(d, 0);
        if (d.tagName() == "GPSImgDirection") g.direction = Rational(d, 0);
    }
    return g;
}

// The same tags as exiftool reads them, "Tag: value" with -n numbers; empty without exiftool.
std::string ExiftoolGps(const QString& path) {
    if (QStandardPaths::findExecutable("exiftool").isEmpty()) return {};
    const std::string command =
        "exiftool -n -s -GPS:GPSLatitude -GPS:GPSLatitudeRef -GPS:GPSLongitude "
        "-GPS:GPSLongitudeRef -GPS:GPSAltitude -GPS:GPSAltitudeRef -GPS:GPSTimeStamp "
        "-GPS:GPSDateStamp -GPS:GPSImgDirection -GPS:GPSImgDirectionRef -GPS:GPSMapDatum "
        "-GPS:GPSVersionID '" +
        Local(path) + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

struct GeotagRunTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(test::MakePhotoFolder(dir.path()));
        ASSERT_TRUE(WriteCameraPhoto(dir.path(), "a.JPG", QTime(8, 30, 0)));
        LoadResult r = loadLog(std::string(TS_FIXTURES) + "/photo-flight.gpx");
        ASSERT_EQ(r.status, LoadStatus::Ok);
        table = std::move(r.table);
    }

    QString folder() const { return dir.path() + "/"; }
    QString copies() const { return folder() + "geotagged/"; }

    PhotoRunResult run(const QString& geotagFolder = "geotagged", bool interpolate = true) {
        messages.clear();
        PhotoLogWriter writer(PhotoLogFormat::Agisoft);
        PhotoRunOptions o;
        o.photoPath = folder() + test::kAnchorPhoto;
        o.anchorRow = test::kAnchorRow;
        o.interpolate = interpolate;
        o.geotagFolder = geotagFolder;
        PhotoRunCallbacks cb;
        cb.message = [&](const std::string& line) { messages.push_back(line); };
        cb.addPhoto = [&](PhotoLogData&& d, const std::string& n) {
            return writer.add(std::move(d), n);
        };
        const std::atomic<bool> abort{false};
        return RunPhotoLog(table, o, cb, abort);
    }

    QStringList copyNames() const {
        return QDir(copies()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    bool said(const std::string& line) const {
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }

    QTemporaryDir dir;
    LogTable table;
    std::vector<std::string> messages;
};

}  // namespace

TEST_F(GeotagRunTest, CopiesCarryTheLogsPositionAndKeepEverythingElse) {
    std::map<QString, std::pair<std::string, std::pair<long, long>>> originals;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        originals[name] = {ReadBytes(folder() + name), Modified(folder() + name)};

    const PhotoRunResult r = run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.copies, 6);
    EXPECT_EQ(r.copyFailures, 0) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[messages.size() - 2],
              "Geotagged copies: 6 written to " + copies().chopped(1).toStdString());
    // Only the photos with a line in the log; nothing else is left in the folder.
    EXPECT_EQ(copyNames(), QStringList({"B2.jpg", "IMG_9.jpg", "JPG_notes.jpeg", "a.JPG", "b.jpg",
                                        "e&<x>.JPG"}));

    // a.JPG lies on the take-off point (row 3): its GPS height is the height above sea level.
    const GpsRead a = ReadGps(copies() + "a.JPG");
    EXPECT_NEAR(a.latitude, 50.1000003, 1e-9);
    EXPECT_NEAR(a.longitude, 8.1000003, 1e-9);
    EXPECT_DOUBLE_EQ(a.altitude, 203.5);
    EXPECT_DOUBLE_EQ(a.direction, 354.75);  // the compass heading, -5.25
    const std::map<std::string, std::string> expected = {
        {"GPSVersionID", "2 3 0 0"},
        {"GPSLatitudeRef", "N"},
        {"GPSLatitude", "50/1 6/1 1080/1000000"},
        {"GPSLongitudeRef", "E"},
        {"GPSLongitude", "8/1 6/1 1080/1000000"},
        {"GPSAltitudeRef", "0"},
        {"GPSAltitude", "203500/1000"},
        {"GPSTimeStamp", "12/1 0/1 0/1000"},
        {"GPSDateStamp", "2020:07:04"},
        {"GPSImgDirectionRef", "M"},
        {"GPSImgDirection", "35475/100"},
        {"GPSMapDatum", "WGS-84"},
        {"GPSProcessingMethod", "charset=Ascii TrackScope2 flight log"},
    };
    EXPECT_EQ(a.text, expected);  // the camera's own GPSSpeed and "S" are gone

    // b.jpg at 12:00:01.7 between rows 4 and 5; row 5 has no barometric height, no altitude.
    const GpsRead b = ReadGps(copies() + "b.jpg");
    EXPECT_NEAR(b.latitude, 50.1000005, 1e-9);
    EXPECT_EQ(b.text.count("GPSAltitude"), 0u);
    EXPECT_EQ(b.text.at("GPSTimeStamp"), "12/1 0/1 1700/1000");

    if (const std::string tool = ExiftoolGps(copies() + "a.JPG"); !tool.empty()) {
        for (const char* line :
             {"GPSLatitude                     : 50.1000003", "GPSLatitudeRef                  : N",
              "GPSLongitude                    : 8.1000003",
              "GPSAltitude                     : 203.5", "GPSAltitudeRef                  : 0",
              "GPSTimeStamp                    : 12:00:00",
              "GPSDateStamp                    : 2020:07:04",
              "GPSImgDirection                 : 354.75", "GPSImgDirectionRef              : M",
              "GPSMapDatum                     : WGS-84",
              "GPSVersionID                    : 2 3 0 0"})
            EXPECT_NE(tool.find(std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                              << tool;
    }

    // Besides the GPS block the copy is the photo: tags, other segments and image data.
    for (const QString& name : copyNames()) {
        const QString photo = folder() + name, copy = copies() + name;
        EXPECT_EQ(Tags(copy, false), Tags(photo, false)) << name.toStdString();
        EXPECT_EQ(SegmentsBesidesExif(ReadBytes(copy)), SegmentsBesidesExif(ReadBytes(photo)))
            << name.toStdString();
        EXPECT_EQ(Modified(copy), Modified(photo)) << name.toStdString();
        EXPECT_EQ(QFileInfo(copy).permissions(), QFileInfo(photo).permissions());
        EXPECT_TRUE(IsGeotaggedCopy(Local(copy)));
    }
    // The camera's XMP, ICC profile and comment among them.
    std::string markers;
    for (const std::string& segment : SegmentsBesidesExif(ReadBytes(copies() + "a.JPG")))
        markers += segment[1];
    EXPECT_EQ(markers, "\xE0\xE1\xE2\xFE\xDB\xC0\xC4\xC4\xDA");
    for (const auto& [name, original] : originals) {
        EXPECT_EQ(ReadBytes(folder() + name), original.first) << name.toStdString();
        EXPECT_EQ(Modified(folder() + name), original.second) << name.toStdString();
    }
}

TEST_F(GeotagRunTest, ReplacesOnlyItsOwnCopies) {
    ASSERT_EQ(run().copies, 6);
    ASSERT_TRUE(test::WriteFile(copies() + "b.jpg", "someone's own file"));
    ASSERT_TRUE(QFile::remove(copies() + "B2.jpg"));
    ASSERT_TRUE(QFile::link(folder() + "Z.jpg", copies() + "B2.jpg"));
    ASSERT_TRUE(test::SetModified(folder() + "a.JPG", QDateTime(QDate(2024, 3, 1), QTime(8, 30))));

    const PhotoRunResult r = run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.copies, 4);
    EXPECT_EQ(r.copyFailures, 2);
    for (const char* name : {"B2.jpg", "b.jpg"})
        EXPECT_NE(
            std::find(messages.begin(), messages.end(),
                      "No geotagged copy: " + std::string(name) + " - " + Local(copies()) + name +
                          " is there and is no copy written by this option; it is left "
                          "as it is"),
            messages.end())
            << name;
    EXPECT_EQ(ReadBytes(copies() + "b.jpg"), "someone's own file");
    EXPECT_TRUE(QFileInfo(copies() + "B2.jpg").isSymLink());
    EXPECT_EQ(ReadBytes(folder() + "Z.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(messages[messages.size() - 2],
              "Geotagged copies: 4 written to " + copies().chopped(1).toStdString() + ", 2 failed");
}

TEST_F(GeotagRunTest, APhotoThatFailsLeavesNoFileAndTheRunGoesOn) {
    // Named and timed like a photo of row 4, but no image Exiv2 can write.
    ASSERT_TRUE(test::WriteFile(folder() + "IMG_12.jpg", "not a picture"));
    ASSERT_TRUE(
        test::SetModified(folder() + "IMG_12.jpg", QDateTime(QDate(2024, 3, 1), QTime(8, 30, 1))));
    const PhotoRunResult r = run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.added, 7);
    EXPECT_EQ(r.copies, 6);
    EXPECT_EQ(r.copyFailures, 1);
    const auto failed = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("No geotagged copy: IMG_12.jpg - ", 0) == 0;
    });
    EXPECT_NE(failed, messages.end());
    EXPECT_FALSE(copyNames().contains("IMG_12.jpg"));
    EXPECT_EQ(copyNames().size(), 6);  // no temporary file either
}

TEST_F(GeotagRunTest, AFolderThatCannotTakeCopiesEndsTheRunBeforeAnyPhoto) {
    ASSERT_TRUE(test::WriteFile(folder() + "taken", "a file"));
    QTemporaryDir readOnly;
    ASSERT_TRUE(QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        QString folder;
        std::string error;
    };
    std::vector<Case> cases = {
        {"taken", Local(folder()) + "taken: not a folder; choose another folder for the "
                                    "geotagged copies"},
        {".", Local(dir.path()) +
                  ": this is the photos' own folder; choose another folder for the geotagged "
                  "copies"},
        {folder() + "taken/sub", Local(folder()) + "taken/sub: cannot create the folder (Not a "
                                                   "directory)"},
    };
    // Permissions stop no writes for root; the file in the way above covers that case.
    if (::geteuid() != 0)
        cases.push_back({readOnly.path(), Local(readOnly.path()) +
                                              ": cannot write in the folder (Permission denied)"});
    for (const Case& c : cases) {
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries);
        const PhotoRunResult r = run(c.folder);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.added + r.skipped, 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries), before);
        EXPECT_TRUE(QDir(readOnly.path()).isEmpty());
    }
    QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(GeotagPoint, FromARecordOrNoneForAPositionOutOfRange) {
    PhotoLogData r;
    r.latitude = "-33.5";
    r.longitude = "-180.0000000";
    r.heightSea = "-12.25";
    r.yaw = "-5.3";
    r.heading = -5.25;
    r.time = "2020-07-04T23:59:59,999Z";
    const auto p = GeotagPointOf(r);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->latitude, -33.5);
    EXPECT_EQ(p->longitude, -180);
    EXPECT_EQ(p->altitude, -12.25);
    EXPECT_EQ(p->direction, -5.25);  // the heading, not the yaw
    ASSERT_TRUE(p->utcTime);
    r.heightSea = r.yaw = r.time = "";
    r.heading.reset();
    const auto bare = GeotagPointOf(r);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->altitude || bare->direction || bare->utcTime);
    for (const auto& [lat, lon] : {std::pair{"90.1", "0"}, {"0", "180.5"}, {"x", "1"}}) {
        r.latitude = lat;
        r.longitude = lon;
        EXPECT_FALSE(GeotagPointOf(r)) << lat << " " << lon;
    }
}

// South, west, below sea level, just before midnight: the references and the carries.
TEST(GeotagCopier, WritesSouthWestBelowSeaLevel) {
    QTemporaryDir photos;
    ASSERT_TRUE(test::WritePhoto(photos.path(), "p.jpg", QTime(8, 0)));
    const GeotagCopier copier("out", photos.path() + "/");
    ASSERT_EQ(copier.prepare(), "");
    GeotagPoint p;
    p.latitude = -33.9999999999;
    p.longitude = -70.25;
    p.altitude = -3.2;
    p.direction = 359.999;
    p.utcTime = *EncodeDate(2020, 7, 4) + EncodeTime(23, 59, 59, 999);
    ASSERT_EQ(copier.copy(photos.path() + "/p.jpg", "p.jpg", p).error, "");
    const GpsRead g = ReadGps(photos.path() + "/out/p.jpg");
    EXPECT_EQ(g.text.at("GPSLatitudeRef"), "S");
    EXPECT_EQ(g.text.at("GPSLatitude"), "34/1 0/1 0/1000000");
    EXPECT_EQ(g.text.at("GPSLongitudeRef"), "W");
    EXPECT_EQ(g.text.at("GPSLongitude"), "70/1 15/1 0/1000000");
    EXPECT_EQ(g.text.at("GPSAltitudeRef"), "1");
    EXPECT_EQ(g.text.at("GPSAltitude"), "3200/1000");
    EXPECT_EQ(g.text.at("GPSImgDirection"), "0/100");
    EXPECT_EQ(g.text.at("GPSTimeStamp"), "23/1 59/1 59999/1000");
    EXPECT_EQ(g.text.at("GPSDateStamp"), "2020:07:04");
    EXPECT_EQ(copier.copy(photos.path() + "/p.jpg", "../p.jpg", p).error, "not a plain file name");

    // A photo without EXIF gets its block after the JFIF segment, which stays first.
    ASSERT_TRUE(test::WriteFile(photos.path() + "/bare.jpg", test::TinyJpeg()));
    ASSERT_EQ(copier.copy(photos.path() + "/bare.jpg", "bare.jpg", p).error, "");
    const std::string copy = ReadBytes(photos.path() + "/out/bare.jpg");
    EXPECT_EQ(copy.substr(0, 24), test::TinyJpeg().substr(0, 20) + "\xFF\xE1" + copy.substr(22, 2));
    EXPECT_EQ(ReadGps(photos.path() + "/out/bare.jpg").text.at("GPSLatitudeRef"), "S");
    ASSERT_TRUE(test::WriteFile(photos.path() + "/text.jpg", "no picture"));
    EXPECT_EQ(copier.copy(photos.path() + "/text.jpg", "text.jpg", p).error, "not a JPEG image");
    EXPECT_FALSE(QFile::exists(photos.path() + "/out/text.jpg"));
}

// Logs with the usual two compass fields have no yaw, but the KML track's heading.
TEST_F(GeotagRunTest, TheDirectionIsTheCompassHeadingAsTheTrackHasIt) {
    ASSERT_EQ(run("geotagged", false).copies, 6);
    EXPECT_EQ(ReadGps(copies() + "b.jpg").text.at("GPSImgDirection"), "8400/100");      // "90,84"
    EXPECT_EQ(ReadGps(copies() + "a.JPG").text.at("GPSImgDirection"), "35475/100");     // -5.25
    EXPECT_EQ(ReadGps(copies() + "JPG_notes.jpeg").text.count("GPSImgDirection"), 0u);  // "abc"
}

TEST_F(GeotagRunTest, AHeightThatDoesNotFitLeavesTheAltitudeOutAndSaysWhy) {
    const int eleRaw = table.findColumn("ele_raw");
    ASSERT_GT(eleRaw, 0);
    table.setCell(eleRaw, test::kAnchorRow, "5000000");  // the take-off point
    const PhotoRunResult r = run();
    EXPECT_EQ(r.copies, 6);
    EXPECT_EQ(r.copyFailures, 0);
    EXPECT_TRUE(
        said("Geotagged copy: a.JPG - no altitude tags: the height 5000000 m does not "
             "fit GPSAltitude"))
        << ::testing::PrintToString(messages);
    const GpsRead a = ReadGps(copies() + "a.JPG");
    EXPECT_EQ(a.text.count("GPSAltitude") + a.text.count("GPSAltitudeRef"), 0u);
    EXPECT_NEAR(a.latitude, 50.1000003, 1e-9);
}

#ifdef __linux__
// On a nearly full disk the copies written side by side fail together; each that fits alone
// is written all the same.
TEST_F(GeotagRunTest, CopiesThatFailForSpaceAreWrittenOneAtATime) {
    constexpr size_t kPhotoBytes = size_t{1} << 20;
    for (const QString& name : QDir(dir.path()).entryList({"*.jpg", "*.JPG", "*.jpeg"})) {
        const QDateTime taken = QFileInfo(folder() + name).lastModified();
        ASSERT_TRUE(test::WriteFile(folder() + name,
                                    ReadBytes(folder() + name) + std::string(kPhotoBytes, '\0')));
        ASSERT_TRUE(test::SetModified(folder() + name, taken));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("geotagged"));
    // Room for four copies (a page more than 1 MiB each), not five.
    const std::string mountPoint = Local(copies());
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4608k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};

    const PhotoRunResult r = run();
    EXPECT_EQ(r.copies, 4) << ::testing::PrintToString(messages);
    EXPECT_EQ(r.copyFailures, 2) << ::testing::PrintToString(messages);
    EXPECT_EQ(copyNames().size(), 4);  // no temporary file left either
    int full = 0;
    for (const std::string& m : messages)
        full += m.rfind("No geotagged copy: ", 0) == 0 &&
                m.find("(No space left on device)") != std::string::npos;
    EXPECT_EQ(full, 2);
    for (const QString& name : copyNames()) EXPECT_TRUE(IsGeotaggedCopy(Local(copies() + name)));
}
#endif

namespace {

GeotagPoint SomePoint() {
    GeotagPoint p;
    p.latitude = 47.5;
    p.longitude = 11.25;
    p.altitude = 612.5;
    p.direction = 90;
    p.utcTime = *EncodeDate(2024, 3, 1) + EncodeTime(8, 0, 0, 0);
    return p;
}

struct CopierTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(copier.prepare(), ""); }
    QString photo(const char* name) const { return photos.path() + "/" + name; }
    QString copyOf(const char* name) const { return photos.path() + "/out/" + name; }
    // Writes the photo and copies it.
    GeotagCopyResult copy(const char* name, const std::string& bytes,
                          const GeotagPoint& p = SomePoint()) {
        EXPECT_TRUE(test::WriteFile(photo(name), bytes));
        return copier.copy(photo(name), name, p);
    }

    QTemporaryDir photos;
    GeotagCopier copier{"out", photos.path() + "/"};
};

// The tiny JPEG with `bytes` after its JFIF segment.
std::string TinyJpegWith(const std::string& bytes) {
    std::string jpeg = test::TinyJpeg();
    return jpeg.insert(20, bytes);
}

std::optional<double> ExifTimeOf(const QString& path) { return ReadExifTime(path).value; }

}  // namespace

TEST_F(CopierTest, CopiesKeepOnlyThePermissionBits) {
    for (const unsigned mode : {06777u, 04755u, 02750u, 01777u, 0640u}) {
        const std::string name = "p" + std::to_string(mode) + ".jpg";
        ASSERT_TRUE(test::WriteFile(photo(name.c_str()), test::ExifJpeg("2024:03:01 08:00:00")));
        const std::string local = Local(photo(name.c_str()));
        // Another user's photo: a copy the tool's user owns must not run with its rights.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(local.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(local.c_str(), mode), 0);
        ASSERT_EQ(copier.copy(photo(name.c_str()), name, SomePoint()).error, "");
        struct stat st {};
        ASSERT_EQ(::stat(Local(copyOf(name.c_str())).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & 0777) << std::oct << mode;
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

TEST_F(CopierTest, AsciiTagsCountTheirNulAndAHeightThatDoesNotFitIsLeftOut) {
    ASSERT_EQ(copy("p.jpg", test::ExifJpeg("2024:03:01 08:00:00")).error, "");
    std::map<std::string, long> counts;
    auto image = Exiv2::ImageFactory::open(Local(copyOf("p.jpg")));
    image->readMetadata();
    for (const Exiv2::Exifdatum& d : image->exifData())
        if (d.typeId() == Exiv2::asciiString) counts[d.tagName()] = d.count();
    const std::map<std::string, long> expected = {{"DateTimeOriginal", 20},  {"GPSLatitudeRef", 2},
                                                  {"GPSLongitudeRef", 2},    {"GPSDateStamp", 11},
                                                  {"GPSImgDirectionRef", 2}, {"GPSMapDatum", 7}};
    EXPECT_EQ(counts, expected);
    if (!QStandardPaths::findExecutable("exiftool").isEmpty()) {
        // The tiny photo lacks IFD0 tags that EXIF wants; GPSProcessingMethod holds the marker
        // by which later runs know their copies, not one of the methods EXIF lists.
        const std::string command =
            "exiftool -validate -warning -a -s3 '" + Local(copyOf("p.jpg")) + "' 2>&1";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                if (std::strstr(buffer, "GPS") && !std::strstr(buffer, "GPSProcessingMethod"))
                    out += buffer;
            ::pclose(pipe);
        }
        EXPECT_EQ(out, "");
    }

    const struct {
        double height;
        const char* altitude;  // empty: none, and why in the note
        const char* ref;
    } kHeights[] = {
        {203.5, "203500/1000", "0"},
        {-12.25, "12250/1000", "1"},
        {4294967.295, "4294967295/1000", "0"},
        {-4294967.295, "4294967295/1000", "1"},
        {4294967.2955, "", "4294967.2955"},
        {5'000'000, "", "5000000"},
        {-1e308, "", "-1e+308"},
    };
    for (const auto& h : kHeights) {
        GeotagPoint p = SomePoint();
        p.altitude = h.height;
        const GeotagCopyResult r = copy("h.jpg", test::ExifJpeg("2024:03:01 08:00:00"), p);
        ASSERT_EQ(r.error, "") << h.height;
        const GpsRead g = ReadGps(copyOf("h.jpg"));
        if (*h.altitude) {
            EXPECT_EQ(g.text.at("GPSAltitude"), h.altitude);
            EXPECT_EQ(g.text.at("GPSAltitudeRef"), h.ref);
            EXPECT_TRUE(r.notes.empty());
        } else {
            EXPECT_EQ(g.text.count("GPSAltitude") + g.text.count("GPSAltitudeRef"), 0u) << h.height;
            EXPECT_EQ(r.notes, std::vector<std::string>({std::string("no altitude tags: the "
                                                                     "height ") +
                                                         h.ref + " m does not fit GPSAltitude"}));
        }
        EXPECT_EQ(g.text.at("GPSLatitudeRef"), "N");
    }
}

// The camera's block after other bytes before it: the copy carries the GPS tags where Exiv2
// reads them, and every other tag as Exiv2 reads the photo.
TEST_F(CopierTest, WalksTheMarkersAsExiv2Does) {
    const std::string camera = test::ExifSegment("2024:03:01 08:00:00");
    const std::string tiffWithTime = camera.substr(10);
    const struct {
        const char* what;
        std::string bytes;
        bool timeRead;  // whether Exiv2 reads the photo's original time
    } kCases[] = {
        {"plain", camera, true},
        {"reserved marker FF 0A", "\xFF\x0A" + camera, true},
        {"RST0", "\xFF\xD0" + camera, true},
        {"TEM", std::string("\xFF\x01", 2) + camera, true},
        {"SOI again", "\xFF\xD8" + camera, true},
        {"padding bytes", std::string(3, '\0') + camera, true},
        {"fill bytes", "\xFF\xFF" + camera, true},
        {"DNL, no length for Exiv2", std::string("\xFF\xDC\x00\x04", 4) + camera, true},
        // Exiv2 takes FF 0A alone and stops at the scan that follows: no block, a new one.
        {"FF 0A then a scan", std::string("\xFF\x0A\x00\x06\xFF\xDA\x00\x02", 8) + camera, false},
        // Too short for the header: no block, whatever follows.
        {"short APP1, then the camera's",
         std::string("\xFF\xE1\x00\x04"
                     "Ex",
                     6) +
             camera,
         true},
        {"short APP1, a header after it",
         std::string("\xFF\xE1\x00\x02", 4) + std::string("Exif\0\0", 6) + tiffWithTime, false},
    };
    for (const auto& c : kCases) {
        const GeotagCopyResult r = copy("w.jpg", TinyJpegWith(c.bytes));
        ASSERT_EQ(r.error, "") << c.what;
        const GpsRead g = ReadGps(copyOf("w.jpg"));
        EXPECT_EQ(g.text.at("GPSLatitudeRef"), "N") << c.what;
        EXPECT_EQ(Tags(copyOf("w.jpg"), false), Tags(photo("w.jpg"), false)) << c.what;
        EXPECT_EQ(ExifTimeOf(photo("w.jpg")).has_value(), c.timeRead) << c.what;
        EXPECT_EQ(ExifTimeOf(copyOf("w.jpg")), ExifTimeOf(photo("w.jpg"))) << c.what;
        // The camera's bytes stay as they were, only the block is new.
        const std::string copy = ReadBytes(copyOf("w.jpg"));
        const std::string rest = test::TinyJpeg().substr(20);
        EXPECT_EQ(copy.substr(copy.size() - rest.size()), rest) << c.what;
    }
}

// Exiv2 gives up after six comments: the block after them is not read, and the copy is no copy.
TEST_F(CopierTest, ACopyWhoseTagsDoNotReadBackIsRemoved) {
    std::string comments;
    for (int i = 0; i < 6; ++i) comments += std::string("\xFF\xFE\x00\x02", 4);
    const GeotagCopyResult r =
        copy("c.jpg", TinyJpegWith(comments + test::ExifSegment("2024:03:01 08:00:00")));
    EXPECT_EQ(r.error, "Exiv2 does not read the copy's GPS tags back; it is removed");
    EXPECT_FALSE(QFile::exists(copyOf("c.jpg")));
    EXPECT_TRUE(QDir(photos.path() + "/out").isEmpty());
}

// A block that would pass 64 KB with the GPS tags loses its largest tags: they are named.
TEST_F(CopierTest, TagsLeftOutToFitTheSegmentAreNamed) {
    // IFD0: ImageDescription of 65,350 bytes; DateTimeOriginal in the Exif IFD.
    using namespace test::exifbytes;
    const std::string description(65'350, 'd');
    std::string tiff("II\x2A\x00", 4);
    Put32(tiff, 8);
    Put16(tiff, 2);
    Put16(tiff, 0x010E);
    Put16(tiff, 2);
    Put32(tiff, description.size() + 1);
    Put32(tiff, 8 + 2 + 24 + 4 + 2 + 12 + 4 + 20);
    Put16(tiff, 0x8769);
    Put16(tiff, 4);
    Put32(tiff, 1);
    Put32(tiff, 8 + 2 + 24 + 4);
    Put32(tiff, 0);
    Put16(tiff, 1);
    std::string data;
    AsciiEntry(tiff, data, 0x9003, "2024:03:01 08:00:00", 8 + 2 + 24 + 4 + 2 + 12 + 4);
    Put32(tiff, 0);
    tiff += data + description + '\0';
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    ASSERT_LE(body.size() + 2, 65535u);
    const std::string segment =
        std::string{'\xFF', '\xE1', static_cast<char>((body.size() + 2) >> 8),
                    static_cast<char>((body.size() + 2) & 0xFF)} +
        body;
    const GeotagCopyResult r = copy("big.jpg", TinyJpegWith(segment));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(Tags(photo("big.jpg"), false).count("Exif.Image.ImageDescription"), 1u);
    EXPECT_EQ(r.notes, std::vector<std::string>({"left out so that the EXIF block fits its "
                                                 "segment: Exif.Image.ImageDescription"}));
    EXPECT_EQ(ReadGps(copyOf("big.jpg")).text.at("GPSLatitudeRef"), "N");
    EXPECT_EQ(ExifTimeOf(copyOf("big.jpg")), ExifTimeOf(photo("big.jpg")));
    EXPECT_TRUE(ExifTimeOf(photo("big.jpg")));
}
