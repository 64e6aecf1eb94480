/*
 * Runs the whole photo log job on a temporary folder of photos and compares the written logs byte
 * for byte with stored ones, along with the messages shown on the way. The fixture's run() plays
 * the caller: RunPhotoLog takes the offset from the chosen photo and the anchor row and hands
 * placed photos to the writer through a callback, then the writer's finish() creates the file.
 * After an error finish() is not called, and tests check that the folder is unchanged. Tests set
 * the fixture's table, logFile, timeSource and interpolate before calling run().
 */
#include "photologrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

#include "datetimevalue.h"
#include "logloader.h"
#include "photoanchor.h"
#include "photofiles.h"
#include "photofolder.h"
#include "photologwriter.h"
#include "phototime.h"

using namespace ts;

namespace {

// Binary mode keeps the \r\n line ends, which are part of what the tests compare. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Golden(const char* name) {
    return ReadFile(QString(TS_FIXTURES) + "/photolog/" + name);
}

std::string FlightText() {
    std::ifstream in(std::string(TS_FIXTURES) + "/photo-flight.gpx", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EXPECT is used because ASSERT returns without a value and does not compile in a function that
// returns one. The table is a member of r, so it would be copied without the explicit move.
LogTable LoadFlight(const std::string& text = FlightText()) {
    LoadResult r = loadLogFromText(text, "photo-flight.gpx");
    EXPECT_EQ(r.status, LoadStatus::Ok) << r.error;
    return std::move(r.table);
}

// The dialog's Start: output started, the run, the output finished.
struct RunOutcome {
    PhotoRunResult result;
    std::string finishError;
    std::vector<std::string> messages;
    bool cleared = false;
};

// GoogleTest builds a new fixture per test, so a test has its own folder and table and may change
// the members without affecting the next one.
struct PhotoRunTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(test::MakePhotoFolder(dir.path())); }

    QString folder() const { return dir.path() + "/"; }
    QString photo() const { return folder() + test::kAnchorPhoto; }

    // outputName is relative to the photo folder. The number of photos done is compared with
    // abortAfter, so the default -1 lets the run go to its end.
    RunOutcome run(PhotoLogFormat format, const QString& outputName = "photolog.txt",
                   int anchorRow = test::kAnchorRow, int abortAfter = -1) {
        RunOutcome r;
        PhotoLogWriter writer(format);
        const std::string fileName = QFile::encodeName(folder() + outputName).toStdString();
        PhotoRunOptions o;
        o.photoPath = photo();
        o.anchorRow = anchorRow;
        // The run gets the name after the format's extension rule, so that it can refuse an output
        // that would replace a photo or the log. finish() below gets the name as typed and applies
        // the rule itself.
        o.outputFile = QFile::decodeName(PhotoLogWriter::outputFileName(fileName, format).c_str());
        o.logFile = logFile;
        o.timeSource = timeSource;
        o.interpolate = interpolate;
        std::atomic<bool> abort{false};
        PhotoRunCallbacks cb;
        cb.clearMessages = [&] { r.cleared = true; };
        cb.message = [&](const std::string& line) { r.messages.push_back(line); };
        cb.progress = [&](int done, int) {
            // Setting the flag inside the progress callback makes the stop land after an exact
            // number of photos: 3 gives three placed photos and no fourth.
            if (done == abortAfter) abort = true;
        };
        cb.addPhoto = [&](PhotoLogData&& d, const std::string& name) {
            return writer.add(std::move(d), name);
        };
        r.result = RunPhotoLog(table, o, cb, abort);
        // After an error the writer is left alone, so no file appears. An aborted run is not an
        // error: finish() is told of it and decides by format, writing KML but leaving a text log
        // unwritten.
        if (r.result.error.empty())
            r.finishError = writer.finish(fileName, r.result.aborted, cb.message);
        return r;
    }

    // Hidden files are included so that a temporary file left behind would show. Folders, and on
    // Unix FIFOs and broken links, are not listed with these filters.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    LogTable table = LoadFlight();
    QString logFile = "photo-flight.gpx";
    PhotoTimeSource timeSource = PhotoTimeSource::File;
    bool interpolate = false;
};

}  // namespace

TEST_F(PhotoRunTest, WritesEachFormatExactly) {
    const struct {
        PhotoLogFormat format;
        const char* written;
        const char* golden;
        const char* writing;
    } cases[] = {
        {PhotoLogFormat::Agisoft, "photolog.txt", "agisoft.txt", "Writing output file..."},
        {PhotoLogFormat::Pix4D, "photolog.txt", "pix4d.txt", "Writing output file..."},
        {PhotoLogFormat::Kml, "photolog.kml", "photolog.kml", "Writing KML output file..."},
    };
    for (const auto& c : cases) {
        const RunOutcome r = run(c.format);
        ASSERT_EQ(r.result.error, "");
        ASSERT_EQ(r.finishError, "");
        EXPECT_TRUE(r.cleared);
        EXPECT_EQ(ReadFile(folder() + c.written), Golden(c.golden)) << c.golden;
        // The folder holds ten files, but c.jpg.txt and d.JPEG~ are not photos by name, which
        // leaves 8. IMG_10.jpg falls on row 6, whose latitude is "0", and Z.jpg at 12:05:00 on no
        // point; the skip lines follow the sorted order of the names.
        const std::vector<std::string> expected = {
            "Using Path: " + folder().toStdString(),
            "8 files found.\n",
            "Gathering data. Please wait... (Press ESC to abort)",
            "File skipped: IMG_10.jpg",
            "File skipped: Z.jpg",
            "6 photos placed, 2 skipped (1 after the last, 1 for other reasons)",
            c.writing,
            "Finished !"};
        EXPECT_EQ(r.messages, expected);
        EXPECT_EQ(r.result.files, 8);
        EXPECT_EQ(r.result.added, 6);
        EXPECT_EQ(r.result.skipped, 2);
        // Agisoft and Pix4D write the same name, so a leftover could hide a run that wrote
        // nothing.
        QFile::remove(folder() + c.written);
    }
}

// a.JPG was taken at 08:30:00 and row 3 is at 12:00:00. Searching for the GPS time 12:00:00 or for
// the difference +03:30:00 must therefore end at the same row, and so at the same log.
TEST_F(PhotoRunTest, AnchorByRowTimeOrDifferenceGivesTheSameLog) {
    const double fileTime = *FileTime(photo());
    const int byTime = FindAnchorByTime(table, PickerDate() + EncodeTime(12, 0, 0));
    const int byDiff = FindAnchorByDiff(table, fileTime, PickerDate() + EncodeTime(3, 30, 0), true);
    // Found by time, the dialog shows the difference to the picker's date: it leads back too.
    const TimeDiff shown = DiffBetween(fileTime, PickerDate() + EncodeTime(12, 0, 0));
    // The difference goes through its clock text and back, as when a user reads it in the dialog
    // and types it in again, so the row must survive whatever the text leaves out.
    const int byShownDiff = FindAnchorByDiff(
        table, fileTime, PickerDate() + *ReadTimeOfDay(ClockTextOf(shown.diff)), shown.positive);
    EXPECT_EQ(byTime, test::kAnchorRow);
    EXPECT_EQ(byDiff, test::kAnchorRow);
    EXPECT_EQ(byShownDiff, test::kAnchorRow);
    for (const int row : {test::kAnchorRow, byTime, byDiff, byShownDiff}) {
        ASSERT_EQ(run(PhotoLogFormat::Agisoft, "photolog.txt", row).finishError, "");
        EXPECT_EQ(ReadFile(folder() + "photolog.txt"), Golden("agisoft.txt"));
    }
}

TEST_F(PhotoRunTest, AbortAfterTheFirstPhotoStillWritesKml) {
    const RunOutcome r = run(PhotoLogFormat::Kml, "photolog.txt", test::kAnchorRow, 1);
    EXPECT_TRUE(r.result.aborted);
    EXPECT_EQ(r.finishError, "");
    EXPECT_EQ(ReadFile(folder() + "photolog.kml"), Golden("aborted.kml"));
    // The first three messages are the path, the file count and the waiting notice. No skip lines
    // follow, since a.JPG sorts first and the stop comes right after it.
    EXPECT_EQ(
        std::vector<std::string>(r.messages.begin() + 3, r.messages.end()),
        std::vector<std::string>({"STOPPED: User canceled operation", "1 photo placed, 0 skipped",
                                  "Writing KML output file...", "Finished !"}));
}

TEST_F(PhotoRunTest, AbortWithTextFormatKeepsThePreviousFile) {
    QFile old(folder() + "photolog.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("previous\r\n") > 0);
    old.close();
    const RunOutcome r = run(PhotoLogFormat::Pix4D, "photolog.txt", test::kAnchorRow, 3);
    EXPECT_TRUE(r.result.aborted);
    EXPECT_EQ(r.finishError, "");
    EXPECT_EQ(r.messages.end()[-2], "STOPPED: User canceled operation");
    // The summary is the last line: with no file written, neither the writing notice nor "Finished
    // !" follows.
    EXPECT_EQ(r.messages.back(), "3 photos placed, 0 skipped");
    EXPECT_EQ(ReadFile(folder() + "photolog.txt"), "previous\r\n");
}

// KML replaces the last extension, or adds one when there is none: flight.log.txt becomes
// flight.log.kml and flight becomes flight.kml. The text formats keep the name as given.
TEST_F(PhotoRunTest, OutputNamesWithoutOrWithTwoExtensions) {
    const struct {
        PhotoLogFormat format;
        const char* name;
        const char* written;
        const char* golden;
    } cases[] = {
        {PhotoLogFormat::Kml, "flight", "flight.kml", "photolog.kml"},
        {PhotoLogFormat::Kml, "flight.log.txt", "flight.log.kml", "photolog.kml"},
        {PhotoLogFormat::Agisoft, "flight", "flight", "agisoft.txt"},
        {PhotoLogFormat::Pix4D, "flight.log.txt", "flight.log.txt", "pix4d.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.format, c.name).finishError, "");
        EXPECT_EQ(ReadFile(folder() + c.written), Golden(c.golden)) << c.written;
        QFile::remove(folder() + c.written);
    }
}

TEST_F(PhotoRunTest, EverySkippedGivesHeadersOrNoPlacemark) {
    // A folder of its own is needed because, with this anchor, other photos of the fixture's
    // folder would land on usable points.
    QTemporaryDir lone;
    ASSERT_TRUE(test::WritePhoto(lone.path(), "a.JPG", QTime(8, 30, 0)));
    const QString path = lone.path() + "/";
    for (const PhotoLogFormat f : {PhotoLogFormat::Agisoft, PhotoLogFormat::Kml}) {
        PhotoLogWriter writer(f);
        PhotoRunOptions o;
        o.photoPath = path + "a.JPG";
        o.anchorRow = 6;  // the row whose latitude is "0"
        // Clear, message and progress stay unset, so the run has to cope with missing callbacks.
        PhotoRunCallbacks cb;
        cb.addPhoto = [&](PhotoLogData&& d, const std::string& n) {
            return writer.add(std::move(d), n);
        };
        const std::atomic<bool> abort{false};
        const PhotoRunResult r = RunPhotoLog(table, o, cb, abort);
        EXPECT_EQ(r.skipped, 1);
        ASSERT_EQ(writer.finish(QFile::encodeName(path).toStdString() + "log.txt", false, {}), "");
    }
    const std::string agisoft = Golden("agisoft.txt");
    // The inner find gives the end of line one and + 2 steps over its \r\n; the outer find does
    // the same for line two. The text before headerEnd is thus the two header lines.
    const size_t headerEnd = agisoft.find("\r\n", agisoft.find("\r\n") + 2) + 2;
    EXPECT_EQ(ReadFile(path + "log.txt"), agisoft.substr(0, headerEnd));
    EXPECT_EQ(ReadFile(path + "log.kml"), Golden("empty.kml"));
}

TEST_F(PhotoRunTest, UnreadableTimeEndsTheRunNamingTheRowAndWritesNothing) {
    const QStringList before = entries();
    // The anchor row lies beyond the last row: its time cell is empty.
    for (const PhotoLogFormat f : {PhotoLogFormat::Agisoft, PhotoLogFormat::Kml}) {
        const RunOutcome r = run(f, "photolog.txt", 11);
        EXPECT_EQ(r.result.error,
                  "photo-flight.gpx: row 11: the time \"\" is not a GPS date and time "
                  "(yyyy-mm-ddThh:mm:ss)");
        // The anchor's time is checked before the old messages are cleared, so a run that cannot
        // start leaves them in place.
        EXPECT_FALSE(r.cleared);
        EXPECT_TRUE(r.messages.empty());
    }
    // A row the search passes cannot be read: the run ends at the first photo that reaches it.
    std::string text = FlightText();
    // 20 is the length of the time text including its Z; the new text has a space for the T and no
    // Z. It belongs to row 2, one before the anchor, so the search for the first photo at 12:00:00
    // has to pass it.
    text.replace(text.find("2020-07-04T11:59:59Z"), 20, "2020-07-04 11:59:59");
    table = LoadFlight(text);
    for (const PhotoLogFormat f : {PhotoLogFormat::Agisoft, PhotoLogFormat::Kml}) {
        const RunOutcome r = run(f);
        EXPECT_EQ(r.result.error,
                  "photo-flight.gpx: row 2: the time \"2020-07-04 11:59:59\" is not a GPS date "
                  "and time (yyyy-mm-ddThh:mm:ss)");
        // Unlike the anchor error above, this one comes while photos are being placed, so the
        // opening messages are already out.
        EXPECT_EQ(r.messages.back(), "Gathering data. Please wait... (Press ESC to abort)");
    }
    EXPECT_EQ(entries(), before);
}

TEST_F(PhotoRunTest, NoTimeColumnEndsTheRun) {
    // A point with latitude, longitude and height but no time loads without error; the missing
    // column is noticed by the run.
    table = LoadFlight(
        "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt>"
        "</trkseg></trk></gpx>");
    const RunOutcome r = run(PhotoLogFormat::Kml);
    EXPECT_EQ(r.result.error, "photo-flight.gpx: the log has no \"time\" column");
    EXPECT_FALSE(QFile::exists(folder() + "photolog.kml"));
}

TEST_F(PhotoRunTest, NeverWritesOverAPhotoOrTheLog) {
    const std::string photoBytes = ReadFile(photo());
    const QDateTime photoTime = QFileInfo(photo()).lastModified();
    const RunOutcome r = run(PhotoLogFormat::Agisoft, test::kAnchorPhoto);
    EXPECT_EQ(r.result.error, (folder() + test::kAnchorPhoto).toStdString() +
                                  ": this is one of the photos; choose another output file name");
    EXPECT_EQ(ReadFile(photo()), photoBytes);
    EXPECT_EQ(QFileInfo(photo()).lastModified(), photoTime);

    ASSERT_TRUE(QFile::copy(QString(TS_FIXTURES) + "/photo-flight.gpx", folder() + "flight.gpx"));
    // The full path is needed here, so that the run can tell that output and log are one file.
    logFile = folder() + "flight.gpx";
    const RunOutcome log = run(PhotoLogFormat::Agisoft, "flight.gpx");
    EXPECT_NE(log.result.error.find("this is the loaded log"), std::string::npos);
    EXPECT_EQ(ReadFile(logFile), FlightText());
}

TEST_F(PhotoRunTest, ExifTimesGiveTheSameLogAndSurviveResetFileTimes) {
    const struct {
        PhotoLogFormat format;
        const char* written;
        const char* golden;
    } cases[] = {
        {PhotoLogFormat::Agisoft, "photolog.txt", "agisoft.txt"},
        {PhotoLogFormat::Kml, "photolog.kml", "photolog.kml"},
    };
    // Returns the written bytes instead of checking them, because the last call below has to
    // differ from the golden files.
    const auto runAll = [&](PhotoTimeSource source) {
        timeSource = source;
        std::vector<std::string> written;
        for (const auto& c : cases) {
            const RunOutcome r = run(c.format);
            EXPECT_EQ(r.result.error + r.finishError, "");
            written.push_back(ReadFile(folder() + c.written));
        }
        return written;
    };
    const std::vector<std::string> golden = {Golden("agisoft.txt"), Golden("photolog.kml")};
    EXPECT_EQ(runAll(PhotoTimeSource::File), golden);
    EXPECT_EQ(runAll(PhotoTimeSource::Exif), golden);

    ASSERT_TRUE(test::ResetFileTimes(dir.path()));
    EXPECT_EQ(runAll(PhotoTimeSource::Exif), golden);
    // The run still succeeds: with one time for the whole folder, the photos land on the anchor's
    // point.
    EXPECT_NE(runAll(PhotoTimeSource::File), golden);  // every photo now seems taken at once
}

TEST_F(PhotoRunTest, PhotosWithoutExifTimeAreSkippedWithTheReason) {
    // Three entries with photo names join the 8: one whose EXIF data has no original time, one
    // that is no JPEG, and a folder. That makes 11 files and 5 skipped, and the log itself must
    // not change.
    ASSERT_TRUE(test::WriteFile(folder() + "IMG_11.jpg", test::ExifJpeg("")));
    ASSERT_TRUE(test::WriteFile(folder() + "IMG_12.jpg", "not a picture"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("old.jpg"));
    timeSource = PhotoTimeSource::Exif;
    const RunOutcome r = run(PhotoLogFormat::Agisoft);
    ASSERT_EQ(r.result.error + r.finishError, "");
    EXPECT_EQ(ReadFile(folder() + "photolog.txt"), Golden("agisoft.txt"));
    EXPECT_EQ(r.result.files, 11);
    EXPECT_EQ(r.result.skipped, 5);
    std::vector<std::string> skipped;
    for (const std::string& m : r.messages)
        if (m.rfind("File skipped: ", 0) == 0) skipped.push_back(m);
    ASSERT_EQ(skipped.size(), 5u);
    EXPECT_EQ(skipped[0], "File skipped: IMG_10.jpg");
    EXPECT_EQ(skipped[1], "File skipped: IMG_11.jpg - no EXIF original time");
    EXPECT_EQ(skipped[2].rfind("File skipped: IMG_12.jpg - unreadable: ", 0), 0u) << skipped[2];
    EXPECT_EQ(skipped[3], "File skipped: old.jpg - not a regular file");
    EXPECT_EQ(skipped[4], "File skipped: Z.jpg");
}

TEST_F(PhotoRunTest, ChosenPhotoWithoutExifTimeEndsTheRun) {
    const QStringList before = entries();
    // The offset between camera and GPS time is taken from this photo, so without its time no
    // other photo can be placed and the run ends instead of skipping it.
    ASSERT_TRUE(test::WriteFile(photo(), test::ExifJpeg("")));
    timeSource = PhotoTimeSource::Exif;
    const RunOutcome r = run(PhotoLogFormat::Kml);
    EXPECT_EQ(r.result.error, photo().toStdString() +
                                  ": no EXIF original time; the chosen photo needs its EXIF "
                                  "original time");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(entries(), before);
}

TEST_F(PhotoRunTest, InterpolatesBetweenPointsAndSaysWhyPhotosAreSkipped) {
    interpolate = true;
    for (const PhotoTimeSource source : {PhotoTimeSource::File, PhotoTimeSource::Exif}) {
        timeSource = source;
        for (const auto& [format, written, golden] :
             {std::tuple{PhotoLogFormat::Agisoft, "photolog.txt", "interpolated.txt"},
              std::tuple{PhotoLogFormat::Kml, "photolog.kml", "interpolated.kml"}}) {
            const RunOutcome r = run(format);
            ASSERT_EQ(r.result.error + r.finishError, "");
            EXPECT_EQ(ReadFile(folder() + written), Golden(golden)) << golden;
            // Cuts off the three opening messages and the two closing ones, leaving the skip lines
            // and the summary. Z.jpg is at 12:05:00, between row 8 at 12:00:05,5 and row 9 at
            // 12:00:00 on the next day, hence 86400 - 5.5 = 86394.5 s. Without interpolation the
            // same photo is counted as after the last point.
            const std::vector<std::string> skipped(r.messages.begin() + 3, r.messages.end() - 2);
            EXPECT_EQ(skipped, std::vector<std::string>(
                                   {"File skipped: IMG_10.jpg - no position at row 6",
                                    "File skipped: Z.jpg - in a gap of 86394.5 s between rows 8 "
                                    "and 9 (more than 10 s)",
                                    "6 photos placed, 2 skipped (1 in gaps longer than 10 s, 1 "
                                    "for other reasons)"}));
        }
    }
}

TEST_F(PhotoRunTest, AnchorRowKeepsItsFractionWhenInterpolating) {
    interpolate = true;
    // a.JPG must land on row 8 itself. If the half second were lost, it would be placed at
    // 12:00:05, between rows 7 and 8, and get other values.
    ASSERT_EQ(run(PhotoLogFormat::Agisoft, "photolog.txt", 8).finishError, "");  // 12:00:05,5
    EXPECT_NE(ReadFile(folder() + "photolog.txt")
                  .find("\r\na.JPG\t50.1000008\t8.1000008\t208.75\t61.70\t0.0\r\n"),
              std::string::npos);
}

// Every entry the folder lists is either placed or skipped with its reason; none is waited on.
TEST_F(PhotoRunTest, EntriesThatAreNoPhotoFilesAreSkippedWithTheReason) {
    // Each would match row 4 by its time, as the photo it links to does.
    const QTime row4(8, 30, 1);
    ASSERT_TRUE(test::MakeFifo(folder() + "fifo.JPG", row4));
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.JPG"));
    ASSERT_TRUE(test::SetEntryTime(folder() + "dir.JPG", QDateTime(QDate(2024, 3, 1), row4)));
    ASSERT_TRUE(QFile::link("gone.jpg", folder() + "gone.JPG"));
    ASSERT_TRUE(QFile::link("/dev/null", folder() + "dev.JPG"));
    // The one added entry that must be placed: the link leads to a regular file, so it counts as a
    // photo with the time of b.jpg, and added goes from 6 to 7.
    ASSERT_TRUE(QFile::link("b.jpg", folder() + "link.JPG"));
    // As a local it is destroyed, and its file removed, before the fixture's folder is; the folder
    // could not be removed with this file still in it.
    const test::NonUtf8File latin1(QFile::encodeName(folder()).toStdString() + "b\xE9.JPG",
                                   test::ExifJpeg("2024:03:01 08:30:01"));

    for (const PhotoTimeSource source : {PhotoTimeSource::File, PhotoTimeSource::Exif}) {
        timeSource = source;
        RunOutcome r;
        {
            // The block ends the watchdog and joins its thread before the results are checked, so
            // fired() is read inside it. False means that the run came back within the limit and
            // did not wait for a writer on the FIFO.
            const test::FifoWatchdog watchdog(folder() + "fifo.JPG");
            r = run(PhotoLogFormat::Agisoft);
            EXPECT_FALSE(watchdog.fired());
        }
        ASSERT_EQ(r.result.error + r.finishError, "");
        std::vector<std::string> skipped;
        for (const std::string& m : r.messages)
            if (m.rfind("File skipped: ", 0) == 0) skipped.push_back(m);
        // Sorting by bytes puts capitals first, so the expected list has that order and does not
        // depend on the order of the run.
        std::sort(skipped.begin(), skipped.end());
        EXPECT_EQ(skipped, std::vector<std::string>({
                               "File skipped: IMG_10.jpg",
                               "File skipped: Z.jpg",
                               "File skipped: b\uFFFD.JPG - the name is not UTF-8",
                               "File skipped: dev.JPG - not a regular file",
                               "File skipped: dir.JPG - not a regular file",
                               "File skipped: fifo.JPG - not a regular file",
                               "File skipped: gone.JPG - a broken link",
                           }));
        // The 8 photos by name plus the six entries made above; the photolog.txt left by the first
        // pass does not count in the second.
        EXPECT_EQ(r.result.files, 14);
        EXPECT_EQ(r.result.added, 7);
        EXPECT_NE(ReadFile(folder() + "photolog.txt")
                      .find("\r\nlink.JPG\t50.1000004\t8.1000004\t204\t0.00\t\r\n"),
                  std::string::npos);
    }
}

TEST_F(PhotoRunTest, ChosenPhotoThatIsNoPhotoFileEndsTheRunNamingIt) {
    ASSERT_TRUE(test::MakeFifo(folder() + "fifo.JPG", QTime(8, 30, 0)));
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.JPG"));
    ASSERT_TRUE(QFile::link("gone.jpg", folder() + "gone.JPG"));
    const QStringList before = entries();
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"fifo.JPG", "not a regular file; choose a photo file"},
        {"dir.JPG", "not a regular file; choose a photo file"},
        {"gone.JPG", "a broken link; choose a photo file"},
        {"none.JPG", "not found; choose a photo file"},
    };
    for (const PhotoTimeSource source : {PhotoTimeSource::File, PhotoTimeSource::Exif}) {
        timeSource = source;
        for (const auto& c : cases) {
            const QString chosen = folder() + c.name;
            // No output name, log name or callbacks are set: the check of the chosen photo comes
            // first and needs none of them.
            PhotoRunOptions o;
            o.photoPath = chosen;
            o.anchorRow = test::kAnchorRow;
            o.timeSource = source;
            const std::atomic<bool> abort{false};
            PhotoRunResult r;
            {
                const test::FifoWatchdog watchdog(folder() + "fifo.JPG");
                r = RunPhotoLog(table, o, {}, abort);
                EXPECT_FALSE(watchdog.fired()) << c.name;
            }
            EXPECT_EQ(r.error, chosen.toStdString() + ": " + c.error);
            EXPECT_EQ(r.files, 0) << c.name;
        }
    }
    EXPECT_EQ(entries(), before);
}

// The summary counts each reason a photo was skipped for, and only those that occurred.
TEST_F(PhotoRunTest, SummaryCountsTheSkippedByReason) {
    interpolate = true;
    timeSource = PhotoTimeSource::Exif;
    // With a.JPG at 12:00:00, early.jpg falls at 11:59:50, ahead of row 1 at 11:59:58. late.jpg is
    // two days on, past the last point, which is on the day after the flight. Together with
    // IMG_11, Z and IMG_10, each of the five reasons occurs once.
    ASSERT_TRUE(test::WritePhoto(dir.path(), "early.jpg", QTime(8, 29, 50)));
    ASSERT_TRUE(test::WritePhoto(dir.path(), "late.jpg", QTime(8, 30, 0), QDate(2024, 3, 3)));
    ASSERT_TRUE(test::WriteFile(folder() + "IMG_11.jpg", test::ExifJpeg("")));
    const RunOutcome r = run(PhotoLogFormat::Agisoft);
    ASSERT_EQ(r.result.error + r.finishError, "");
    EXPECT_EQ(r.messages.end()[-3],
              "6 photos placed, 5 skipped (1 before the first point, 1 after the last, 1 in gaps "
              "longer than 10 s, 1 without EXIF time, 1 for other reasons)");
    // The counters must add up to skipped, so a new reason needs its own counter or has to be
    // counted under other.
    EXPECT_EQ(r.result.skips.beforeFirst + r.result.skips.afterLast + r.result.skips.inGap +
                  r.result.skips.noExifTime + r.result.skips.other,
              r.result.skipped);
}

// A camera whose clock was never set dates its photos 2001, before the time picker's date; an
// hour ahead of GPS time, "-01:00:00" anchors them as any other.
TEST_F(PhotoRunTest, DifferenceAnchorsPhotosDatedBeforeThePickersDate) {
    QTemporaryDir unset;
    ASSERT_TRUE(test::MakePhotoFolder(unset.path(), QDate(2001, 1, 1), 4 * 3600 + 30 * 60));
    const QString chosen = unset.path() + "/" + test::kAnchorPhoto;
    for (const PhotoTimeSource source : {PhotoTimeSource::File, PhotoTimeSource::Exif}) {
        const double time = *ReadPhotoTime(chosen, source).value;
        // The folder was made with the clock 4:30 h later, so a.JPG is at 13:00:00 instead of
        // 08:30:00. false makes the difference negative: 13:00:00 - 01:00:00 = 12:00:00, which is
        // row 3.
        const int row = FindAnchorByDiff(table, time, PickerDate() + EncodeTime(1, 0, 0), false);
        ASSERT_EQ(row, test::kAnchorRow);
        PhotoLogWriter writer(PhotoLogFormat::Agisoft);
        PhotoRunOptions o;
        o.photoPath = chosen;
        o.anchorRow = row;
        o.timeSource = source;
        PhotoRunCallbacks cb;
        cb.addPhoto = [&](PhotoLogData&& d, const std::string& n) {
            return writer.add(std::move(d), n);
        };
        const std::atomic<bool> abort{false};
        ASSERT_EQ(RunPhotoLog(table, o, cb, abort).error, "");
        const std::string log = QFile::encodeName(unset.path()).toStdString() + "/photolog.txt";
        ASSERT_EQ(writer.finish(log, false, {}), "");
        // The same golden file as for the 2024 photos: the camera's own date and clock do not show
        // up in the log.
        EXPECT_EQ(ReadFile(QFile::decodeName(log.c_str())), Golden("agisoft.txt"));
    }
}
