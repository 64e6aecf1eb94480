/*
 * Runs the photolog command on one GPX fixture and a small folder of photos, then checks the exit
 * status, the messages and the written log, mostly against golden files. The fixture class builds
 * a new photo folder for each test, and the log lands in that folder unless an absolute output
 * name is given. One chosen photo is tied to the log by a row, a time or a clock difference, and
 * the other photos follow from it. Status 0 means done, 1 a failure on the given data and 2 a
 * usage error. Tests that run the command repeatedly have to keep an earlier run's output from
 * standing in for a later one's.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

#include "../photolog/photofolder.h"
#include "../support/clirun.h"
#include "../support/toolrun.h"
#include "clitool.h"
#include "geotagcopy.h"

using ts::test::cli;
using ts::test::CliRun;
using ts::test::readFile;

namespace {

const std::string kLog = std::string(TS_FIXTURES) + "/photo-flight.gpx";
// The comparisons with this text are byte for byte, so line endings count too.
std::string golden(const char* name) {
    return readFile(std::string(TS_FIXTURES) + "/photolog/" + name);
}

// GoogleTest constructs the fixture anew for each test, and QTemporaryDir deletes its folder at
// the end, so files added or overwritten by one test do not reach the next.
struct PhotologCli : ::testing::Test {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-made
    // folder.
    void SetUp() override { ASSERT_TRUE(ts::test::MakePhotoFolder(dir.path())); }
    // Ends in a slash so that file names can be appended directly. encodeName gives the bytes the
    // file system uses, which the expected messages repeat.
    std::string folder() const { return QFile::encodeName(dir.path()).toStdString() + "/"; }
    std::string photo() const { return folder() + ts::test::kAnchorPhoto; }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(PhotologCli, RowTimeAndDifferenceWriteTheSameLog) {
    // The whole standard output, compared exactly; only the folder differs between runs. The
    // counts must agree: 8 files found are 6 placed and 2 skipped.
    const std::string memo = "Using Path: " + folder() +
                             "\n8 files found.\n\nGathering data. Please wait... (Press ESC to "
                             "abort)\nFile skipped: IMG_10.jpg\nFile skipped: Z.jpg\n"
                             "6 photos placed, 2 skipped (1 after the last, 1 for other reasons)\n"
                             "Writing output file...\nFinished !\n";
    // Four ways of saying the same thing. Row 3 is 12:00:00 in the log and the photo's own time is
    // 08:30:00, so the difference is +03:30:00. The last entry shows that the plus sign and
    // leading zeros may be left out.
    for (const std::vector<std::string>& anchor :
         std::vector<std::vector<std::string>>{{"--row", "3"},
                                               {"--time", "12:00:00"},
                                               {"--diff", "+03:30:00"},
                                               {"--diff", "3:30:0"}}) {
        std::vector<std::string> args = {"photolog", kLog, "--photo", photo()};
        args.insert(args.end(), anchor.begin(), anchor.end());
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 0) << anchor[0] << r.err;
        EXPECT_EQ(r.out, memo) << anchor[0];
        EXPECT_EQ(readFile(folder() + "photolog.txt"), golden("agisoft.txt")) << anchor[0];
        // Without this, the next anchor could pass on the log left by the one before.
        QFile::remove(QString::fromStdString(folder() + "photolog.txt"));
    }
}

// The tool loads the command from a module of its own.
TEST_F(PhotologCli, TheToolRunsTheCommandFromItsModule) {
    using ts::test::RunTool;
    EXPECT_EQ(RunTool({"photolog", kLog, "--photo", photo(), "--row", "3"}).status, 0);
    EXPECT_EQ(readFile(folder() + "photolog.txt"), golden("agisoft.txt"));
    // A bad option value must keep its usage status, 2, on the way through the module as well.
    EXPECT_EQ(RunTool({"photolog", kLog, "--photo", photo(), "--row", "3", "--format", "x"}).status,
              2);
}

TEST_F(PhotologCli, FormatsAndOutputNames) {
    // Only the last extension gives way to the format's own: flight.log.txt becomes
    // flight.log.kml, not flight.kml.
    EXPECT_EQ(cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format", "kml",
                   "--output", "flight.log.txt"})
                  .status,
              0);
    EXPECT_EQ(readFile(folder() + "flight.log.kml"), golden("photolog.kml"));
    // A name without an extension stays as it is for this format; none is added.
    EXPECT_EQ(cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format", "pix4d",
                   "--output", "p4d"})
                  .status,
              0);
    EXPECT_EQ(readFile(folder() + "p4d"), golden("pix4d.txt"));
}

TEST_F(PhotologCli, FailuresExitWithOneAndWriteNothing) {
    // Taken before the first failing run, so that the comparison after the loop shows a log left
    // behind by any of the cases.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    // The difference of -03:30:00 is well formed, but takes the photo from 08:30:00 to 05:00:00,
    // which the log does not have, hence the same message as for an unknown time. Row 11 is there
    // but its time is empty, which gets a message of its own.
    const struct {
        std::vector<std::string> anchor;
        std::string error;
    } cases[] = {
        {{"--time", "12:34:56"}, "GPS time not found - Please insert a valid time or index !\n"},
        {{"--diff", "-03:30:00"}, "GPS time not found - Please insert a valid time or index !\n"},
        {{"--row", "11"},
         kLog + ": row 11: the time \"\" is not a GPS date and time (yyyy-mm-ddThh:mm:ss)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"photolog", kLog, "--photo", photo()};
        args.insert(args.end(), c.anchor.begin(), c.anchor.end());
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    const CliRun missing = cli({"photolog", kLog, "--photo", folder() + "nope.JPG", "--row", "3"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, folder() + "nope.JPG: photo not found\n");
    // The byte E9 is a letter in Latin-1, but followed by a dot it is no valid UTF-8 sequence. The
    // message must give the name back with its bytes unchanged.
    const std::string latin1 = folder() + "b\xE9.JPG";
    // Created only after the folder listing was compared, since it adds a file. Its content is
    // that of the good photo, so only the name can be the reason for the refusal.
    const ts::test::NonUtf8File photoNamedInLatin1(latin1, readFile(photo()));
    const CliRun notUtf8 = cli({"photolog", kLog, "--photo", latin1, "--row", "3"});
    EXPECT_EQ(notUtf8.status, 1);
    EXPECT_EQ(notUtf8.err, latin1 + ": the name is not UTF-8; choose a photo file\n");
}

TEST_F(PhotologCli, UsageErrorsExitWithTwo) {
    // Mistakes that show in the arguments alone: a missing log, photo or anchor, two anchors at
    // once, or a value out of form or range. A --max-gap of 5 is refused here for want of
    // --interpolate; the interpolation test passes both together. Rows count from 1, so 0 is out
    // of range.
    const std::vector<std::vector<std::string>> cases = {
        {"photolog", kLog, "--row", "3"},
        {"photolog", kLog, "--photo", photo()},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--time", "12:00:00"},
        {"photolog", kLog, "--photo", photo(), "--row", "0"},
        {"photolog", kLog, "--photo", photo(), "--time", "12:00"},
        {"photolog", kLog, "--photo", photo(), "--diff", "*03:30:00"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--format", "csv"},
        {"photolog", "--photo", photo(), "--row", "3"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--time-source", "gps"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--max-gap", "5"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--interpolate", "--max-gap", "0"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--height", "gps"},
        {"photolog", kLog, "--photo", photo(), "--row", "3", "--write-exif", ""},
    };
    for (const auto& args : cases) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("trackscope2-cli: "), std::string::npos);
    }
}

TEST_F(PhotologCli, ExifTimesStillMatchAfterFileTimesWereReset) {
    // Changes the times the file system keeps and leaves the EXIF times alone, so the two time
    // sources now disagree.
    ASSERT_TRUE(ts::test::ResetFileTimes(dir.path()));
    for (const std::vector<std::string>& anchor :
         std::vector<std::vector<std::string>>{{"--row", "3"}, {"--diff", "+03:30:00"}}) {
        std::vector<std::string> args = {"photolog",      kLog,  "--photo", photo(),
                                         "--time-source", "exif"};
        args.insert(args.end(), anchor.begin(), anchor.end());
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 0) << anchor[0] << r.err;
        EXPECT_EQ(readFile(folder() + "photolog.txt"), golden("agisoft.txt")) << anchor[0];
        QFile::remove(QString::fromStdString(folder() + "photolog.txt"));
    }
    // By file time the photo now seems taken at another time of day.
    const CliRun byFile = cli({"photolog", kLog, "--photo", photo(), "--diff", "+03:30:00"});
    // Status 1 and not 2: the option is well formed, but the shifted time is not found in the log.
    EXPECT_EQ(byFile.status, 1);

    // Overwrites the chosen photo, so this has to stay behind the runs that read its EXIF time.
    ASSERT_TRUE(ts::test::WriteFile(QString::fromStdString(photo()), ts::test::ExifJpeg("")));
    const CliRun noExif =
        cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--time-source", "exif"});
    // Even with the row given, the chosen photo needs a time: the other photos are placed by how
    // far their times lie from it.
    EXPECT_EQ(noExif.status, 1);
    EXPECT_EQ(noExif.err,
              photo() + ": no EXIF original time; the chosen photo needs its EXIF original time\n");
}

TEST_F(PhotologCli, InterpolateBetweenPointsUpToTheGap) {
    const CliRun r = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--interpolate"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(folder() + "photolog.txt"), golden("interpolated.txt"));
    // The log jumps by almost a day between rows 8 and 9: 86400 s less 5.5 s. That is far beyond
    // the 10 s allowed when --max-gap is not given.
    EXPECT_NE(r.out.find("File skipped: IMG_10.jpg - no position at row 6\n"
                         "File skipped: Z.jpg - in a gap of 86394.5 s between rows 8 and 9 "
                         "(more than 10 s)\n"),
              std::string::npos)
        << r.out;

    // With the limit at 1 s, the 1.5 s between rows 7 and 8 is too wide as well, though it is
    // within the default of 10 s. So one more photo drops out and five records remain.
    const CliRun narrow = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format",
                               "pix4d", "--interpolate", "--max-gap", "1"});
    EXPECT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_NE(narrow.out.find("File skipped: e&<x>.JPG - in a gap of 1.5 s between rows 7 and 8 "
                              "(more than 1 s)\n"),
              std::string::npos)
        << narrow.out;
    // Records are in order of name without regard to case, not of time: a.JPG at the third
    // position comes before IMG_9.jpg at the first. With --interpolate an unknown height stays
    // empty; without it the same position gets 0.00, as in the test of hostile names.
    EXPECT_EQ(readFile(folder() + "photolog.txt"),
              "# VD Photolog (Pix4D format)\r\n# Filename,Latitude,Longitude,Height_Baro\r\n"
              "a.JPG,50.1000003,8.1000003,101.65\r\nb.jpg,50.1000005,8.1000005,\r\n"
              "B2.jpg,50.1000004,8.1000004,\r\nIMG_9.jpg,50.1000001,8.1000001,100.50\r\n"
              "JPG_notes.jpeg,50.1000005,8.1000005,\r\n");
}

// Names the file system allows, with what each format makes of them: every record stays whole.
TEST_F(PhotologCli, HostilePhotoNamesKeepEveryRecordWhole) {
    // The photos below are taken at 08:30:01, one second after the chosen photo. With that one on
    // row 3 they all belong to row 4 and share this position.
    const std::string row4 = "50.1000004,8.1000004,0.00\r\n";
    // Pix4D records are comma-separated: a name with a comma, quote or line break goes in quotes,
    // and a quote inside is doubled, so q"uote.JPG becomes "q""uote.JPG". A tab or control
    // character needs no quotes there. The Agisoft log is tab-separated and has no quoting, so
    // names with a tab or line break are left out of it.
    const struct {
        std::string name;
        std::string pix4d;    // the record
        bool agisoft = true;  // false: skipped, the name holds a tab or line break
    } cases[] = {
        {"c,omma.JPG", "\"c,omma.JPG\"," + row4},
        {"IMG\nFAKE.JPG,1.0,2.0,3.0\n.JPG", "\"IMG\nFAKE.JPG,1.0,2.0,3.0\n.JPG\"," + row4, false},
        {"q\"uote.JPG", "\"q\"\"uote.JPG\"," + row4},
        {"cr\r.JPG", "\"cr\r.JPG\"," + row4, false},
        {"t\tab.JPG", "t\tab.JPG," + row4, false},
        {"ctl\x01.JPG", "ctl\x01.JPG," + row4},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(
            ts::test::WritePhoto(dir.path(), QFile::decodeName(c.name.c_str()), QTime(8, 30, 1)));
    // Uses EXPECT because ASSERT cannot return from a lambda that yields a value. Both text
    // formats write to the same log.txt, so each log has to be read before the next run replaces
    // it.
    const auto run = [&](const char* format) {
        const CliRun r = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format",
                              format, "--output", "log.txt"});
        EXPECT_EQ(r.status, 0) << format << r.err;
        return r;
    };

    run("pix4d");
    const std::string pix4d = readFile(folder() + "log.txt");
    // The leading line break pins the record to the start of a line, and the record's own ending
    // closes it, so a partly written record does not match.
    for (const auto& c : cases)
        EXPECT_NE(pix4d.find("\r\n" + c.pix4d), std::string::npos) << c.name;
    // Inside the quotes the false record is followed by a bare line feed and the rest of the name.
    // Were it to end in CR LF, it would read as a record of its own.
    EXPECT_EQ(pix4d.find("\nFAKE.JPG,1.0,2.0,3.0\r\n"), std::string::npos);

    const CliRun agisoftRun = run("agisoft");
    const std::string agisoft = readFile(folder() + "log.txt");
    for (const auto& c : cases) {
        const std::string line = "\r\n" + c.name + "\t50.1000004\t8.1000004\t204\t0.00\t\r\n";
        const std::string skip =
            "File skipped: " + c.name + " - the name holds a tab or line break\n";
        // This check and the next use the same flag with opposite sense: a name is either in the
        // log or reported as skipped, never both and never neither.
        EXPECT_EQ(agisoft.find(line) != std::string::npos, c.agisoft) << c.name;
        EXPECT_EQ(agisoftRun.out.find(skip) != std::string::npos, !c.agisoft) << c.name;
    }
    EXPECT_EQ(agisoft.find("FAKE"), std::string::npos);

    run("kml");
    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_file((folder() + "log.kml").c_str()));
    std::vector<std::string> names;
    for (const auto& p : kml.select_nodes("/kml/Document/Placemark"))
        names.push_back(p.node().child_value("name"));
    // The 6 photos placed from the usual folder and the 6 added here; KML drops none of them.
    EXPECT_EQ(names.size(), 12u);
    // XML 1.0 cannot hold the character U+0001, so the name carries the replacement character
    // U+FFFD instead, written here as its three UTF-8 bytes.
    EXPECT_NE(std::find(names.begin(), names.end(), "ctl\xEF\xBF\xBD.JPG"), names.end());
}

TEST_F(PhotologCli, AbsoluteOutputIsUsedAsItIsARelativeOneGoesBesideThePhotos) {
    QTemporaryDir elsewhere;
    const std::string there = QFile::encodeName(elsewhere.path()).toStdString() + "/";
    // The KML case shows that the extension is replaced in an absolute path too, while the folder
    // is kept.
    const struct {
        std::string format;
        std::string output;
        std::string written;
        const char* golden;
    } cases[] = {
        {"agisoft", there + "log.txt", there + "log.txt", "agisoft.txt"},
        {"kml", there + "log.txt", there + "log.kml", "photolog.kml"},
        {"pix4d", "log.txt", folder() + "log.txt", "pix4d.txt"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format",
                              c.format, "--output", c.output});
        EXPECT_EQ(r.status, 0) << c.output << r.err;
        EXPECT_EQ(readFile(c.written), golden(c.golden)) << c.output;
    }
}

// A camera with an unset clock (2001) an hour ahead of GPS time.
TEST_F(PhotologCli, DifferenceBackwardsFromPhotosDatedBeforeThePicker) {
    QTemporaryDir unset;
    // The last argument shifts the photos' times by 4:30 h in seconds, so a.JPG moves from
    // 08:30:00 to 13:00:00. The difference of -01:00:00 then brings it to 12:00:00, row 3, and the
    // log must equal the usual one in spite of the year 2001.
    ASSERT_TRUE(ts::test::MakePhotoFolder(unset.path(), QDate(2001, 1, 1), 4 * 3600 + 30 * 60));
    const std::string chosen = QFile::encodeName(unset.path()).toStdString() + "/a.JPG";
    const CliRun r = cli({"photolog", kLog, "--photo", chosen, "--diff", "-01:00:00"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(QFile::encodeName(unset.path()).toStdString() + "/photolog.txt"),
              golden("agisoft.txt"));
}

TEST_F(PhotologCli, HeightAboveSeaLevelAndGeotaggedCopies) {
    const CliRun r = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--format", "pix4d",
                          "--height", "sea", "--write-exif", "tagged"});
    EXPECT_EQ(r.status, 0) << r.err;
    // a.JPG on the take-off point: its GPS height; IMG_9.jpg 1.15 m lower by the barometer.
    const std::string log = readFile(folder() + "photolog.txt");
    EXPECT_NE(log.find("# Filename,Latitude,Longitude,Height_Baro\r\na.JPG,50.1000003,"
                       "8.1000003,203.50\r\n"),
              std::string::npos)
        << log;
    // The barometric heights are 101.65 for a.JPG and 100.50 for this photo, 1.15 apart; 203.50
    // less 1.15 is 202.35.
    EXPECT_NE(log.find("\r\nIMG_9.jpg,50.1000001,8.1000001,202.35\r\n"), std::string::npos);
    // The relative folder name is taken beside the photos, as with --output. The search text spans
    // the line break, so the copies must be reported directly before the placed photos.
    EXPECT_NE(r.out.find("Geotagged copies: 6 written to " + folder() + "tagged\n6 photos placed"),
              std::string::npos)
        << r.out;
    // Only placed photos are copied; the two skipped ones have no position to write.
    EXPECT_EQ(QDir(dir.path() + "/tagged").entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(ts::IsGeotaggedCopy(folder() + "tagged/a.JPG"));

    // The photos' own folder is refused before anything is written.
    const CliRun own = cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--write-exif",
                            dir.path().toStdString(), "--output", "other.txt"});
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err, QFile::encodeName(dir.path()).toStdString() +
                           ": this is the photos' own folder; choose another folder for the "
                           "geotagged copies\n");
    // The output has a name of its own because photolog.txt from the first run is still in the
    // folder and would prove nothing.
    EXPECT_FALSE(QFile::exists(dir.path() + "/other.txt"));
}

// A failed copy fails the command; the photo log is written all the same.
TEST_F(PhotologCli, AFailedGeotaggedCopyExitsWithOne) {
    const std::string tagged = folder() + "tagged/";
    // Each obstacle costs just the copy whose name it takes: 6 photos less one FIFO leaves 5, and
    // less a link and a foreign file leaves 4.
    const struct {
        const char* what;
        // Returns false when the obstacle could not be set up, which ends the test instead of
        // letting it check the wrong situation.
        std::function<bool()> prepare;  // what stands in the way of a copy
        int status;
        const char* summary;
    } kCases[] = {
        {"nothing in the way", [] { return true; }, 0, "6 written to "},
        {"a FIFO at a copy's name", [&] { return ::mkfifo((tagged + "a.JPG").c_str(), 0600) == 0; },
         1, "5 written to "},
        {"a link and someone's own file",
         [&] {
             // Two different obstacles: b.jpg is a link to a photo in the source folder, and
             // B2.jpg is an ordinary file that is not a geotagged copy.
             return ::symlink((folder() + "Z.jpg").c_str(), (tagged + "b.jpg").c_str()) == 0 &&
                    ts::test::WriteFile(QString::fromStdString(tagged + "B2.jpg"), "own");
         },
         1, "4 written to "},
    };
    for (const auto& c : kCases) {
        // Clears the copies and obstacles of the case before. The folder must exist again before
        // prepare runs, since the obstacles are created inside it.
        QDir(QString::fromStdString(tagged)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tagged)));
        ASSERT_TRUE(c.prepare()) << c.what;
        // Removed so that the comparison at the end of the loop proves this run wrote the log,
        // even when it exits with 1.
        QFile::remove(QString::fromStdString(folder() + "photolog.txt"));
        const CliRun r =
            cli({"photolog", kLog, "--photo", photo(), "--row", "3", "--write-exif", tagged});
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        EXPECT_NE(r.out.find(std::string("Geotagged copies: ") + c.summary), std::string::npos)
            << c.what << r.out;
        EXPECT_EQ(readFile(folder() + "photolog.txt"), golden("agisoft.txt")) << c.what;
    }
}
