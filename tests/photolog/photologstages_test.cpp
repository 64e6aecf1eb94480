// The photo run's stages that read no file: the anchor, placing one photo by either placer,
// counting it, and the closing lines.
#include <gtest/gtest.h>

#include "../support/maketable.h"
#include "datetimevalue.h"
#include "photologrun.h"

using namespace ts;
using ts::test::makeTable;

namespace {

// Times on the track's own day, counted in days: a quarter day is 0.25. The date is fixed and
// valid, so EncodeDate's optional holds a value.
double At(int h, int m, int s, int ms = 0) {
    return *EncodeDate(2020, 7, 4) + EncodeTime(h, m, s, ms);
}

// Two points with positions, one without fix, one after a long gap; with `unreadable`, then
// one whose time cannot be read.
LogTable Track(bool unreadable = false) {
    // The expected messages name rows counted from 1, so a row added or moved here changes those
    // texts. Row 3's latitude 0 means no fix, and row 4 follows it after 56 s, beyond the 10 s
    // limit used below.
    std::vector<std::vector<std::string>> rows = {
        {"50,1", "8,1", "2020-07-04T12:00:00Z", "200", "100,'+'", "0;0;0;10"},
        {"50,2", "8,2", "2020-07-04T12:00:02,5Z", "201", "120,'+'", "0;0;0;20"},
        {"0", "8,3", "2020-07-04T12:00:04Z", "202", "140,'+'", "0;0;0;30"},
        {"50,4", "8,4", "2020-07-04T12:01:00Z", "203", "160,'+'", "0;0;0;40"}};
    // A blank replaces the T and the closing Z is absent, which makes this time unreadable. It
    // comes last, so only a search that passes row 4 reaches it.
    if (unreadable) rows.push_back({"50,5", "8,5", "2020-07-04 12:01:01", "204", "180,'+'", ""});
    return makeTable({"Lat", "Lon", "time", "ele_raw", "Altimeter", "Compass"}, rows);
}

const char* const kUnreadable =
    "log.gpx: row 5: the time \"2020-07-04 12:01:01\" is not a GPS date and time "
    "(yyyy-mm-ddThh:mm:ss)";

PhotoTime TimeAt(double value) { return {value, "", false}; }
PhotoTime NoTime(const char* reason, bool noExifTime) { return {std::nullopt, reason, noExifTime}; }

}  // namespace

TEST(PhotoRunStages, TheAnchorGivesTheOffsetOrEndsTheRun) {
    // Years after the track, so the offset must carry the date as well as the time of day: with
    // row 2 it is 3 h 30 min 2 s less 1336 days.
    const double chosen = *EncodeDate(2024, 3, 1) + EncodeTime(8, 30, 0);
    const struct {
        const char* what;
        int row;
        bool interpolate;
        PhotoTimeSource source;
        PhotoTime chosen;
        // Row time minus photo time, in days; added to a photo's time it gives the GPS time. Where
        // the photo time counts as 0, the offset is the row time itself.
        double offset;  // when there is no error
        std::string error;
    } cases[] = {
        {"to the second", 2, false, PhotoTimeSource::File, TimeAt(chosen), At(12, 0, 2) - chosen,
         ""},
        {"with its fraction when interpolating", 2, true, PhotoTimeSource::File, TimeAt(chosen),
         At(12, 0, 2, 500) - chosen, ""},
        {"an unreadable file time counts as 0", 1, false, PhotoTimeSource::File,
         NoTime("unreadable", false), At(12, 0, 0), ""},
        {"without its EXIF time the chosen photo anchors nothing", 1, false, PhotoTimeSource::Exif,
         NoTime("no EXIF original time", true), 0,
         "/p/a.JPG: no EXIF original time; the chosen photo needs its EXIF original time"},
        {"an anchor row whose time cannot be read", 5, false, PhotoTimeSource::File, TimeAt(chosen),
         0, kUnreadable},
    };
    const LogTable track = Track(true);
    for (const auto& c : cases) {
        PhotoRunOptions o;
        o.photoPath = "/p/a.JPG";
        o.logFile = "log.gpx";
        o.anchorRow = c.row;
        o.interpolate = c.interpolate;
        o.timeSource = c.source;
        const RunAnchor anchor = AnchorRun(track, o, c.chosen);
        EXPECT_EQ(anchor.error, c.error) << c.what;
        if (c.error.empty()) {
            // The tolerance is under 0.1 ms, fine enough to tell row 2's 12:00:02 from its
            // 12:00:02.5, which lie about 5.8e-6 days apart.
            EXPECT_NEAR(anchor.offset, c.offset, 1e-9) << c.what;
        }
    }
}

// Either placer through the one interface: the same photo on a point gets the same record;
// each says in its own words why a photo got none.
TEST(PhotoRunStages, PlacingAPhotoByEitherPlacer) {
    const LogTable track = Track();
    // The flag chooses the placer: false the matcher, true the interpolator. The 10 is the longest
    // gap in seconds that the interpolator bridges.
    const auto matcher = MakePhotoPlacer(track, "log.gpx", false, 10, std::nullopt);
    const auto interpolator = MakePhotoPlacer(track, "log.gpx", true, 10, std::nullopt);
    const double offset = 0.25;  // the photos' clock a quarter day behind
    // Takes the offset off first, so the cases below can name track times: PlacePhoto adds it
    // back.
    const auto photo = [&](double gpsTime) { return TimeAt(gpsTime - offset); };

    const PhotoOutcome m = PlacePhoto(*matcher, photo(At(12, 0, 0)), offset);
    const PhotoOutcome i = PlacePhoto(*interpolator, photo(At(12, 0, 0)), offset);
    ASSERT_TRUE(m.placed() && i.placed());
    for (const PhotoOutcome* o : {&m, &i}) {
        EXPECT_EQ(o->record.latitude, "50.1");
        EXPECT_EQ(o->record.heightGps, "200");
        EXPECT_EQ(o->record.time, "2020-07-04T12:00:00Z");
    }
    // Between points only the interpolator places it; the matcher has no row of that second.
    const PhotoOutcome between = PlacePhoto(*interpolator, photo(At(12, 0, 1, 250)), offset);
    ASSERT_TRUE(between.placed());
    // 1.25 s is half of the 2.5 s between rows 1 and 2, so the latitude is the mean of 50.1 and
    // 50.2, written with seven decimals.
    EXPECT_EQ(between.record.latitude, "50.1500000");

    const struct {
        const char* what;
        const PhotoPlacer& placer;
        PhotoTime time;
        // The matcher leaves this empty even where it knows the kind; a photo without a time
        // brings its own reason along.
        std::string why;
        SkipKind kind;
        bool noExifTime = false;
    } skipped[] = {
        {"before the first point", *matcher, photo(At(11, 59, 59)), "", SkipKind::BeforeFirst},
        {"before the first point", *interpolator, photo(At(11, 59, 59)),
         "before the first track point", SkipKind::BeforeFirst},
        {"a second without a row", *matcher, photo(At(12, 0, 3)), "", SkipKind::Other},
        {"a point without fix", *interpolator, photo(At(12, 0, 4)), "no position at row 3",
         SkipKind::Other},
        {"in a gap", *interpolator, photo(At(12, 0, 30)),
         "in a gap of 56 s between rows 3 and 4 (more than 10 s)", SkipKind::InGap},
        {"after the last point", *matcher, photo(At(12, 1, 1)), "", SkipKind::AfterLast},
        {"no EXIF time", *matcher, NoTime("no EXIF original time", true), "no EXIF original time",
         SkipKind::Other, true},
    };
    for (const auto& c : skipped) {
        const PhotoOutcome o = PlacePhoto(c.placer, c.time, offset);
        EXPECT_FALSE(o.placed()) << c.what;
        // A skip costs one photo, while an error ends the run, so the two must stay apart.
        EXPECT_EQ(o.error, "") << c.what;
        EXPECT_EQ(o.why, c.why) << c.what;
        EXPECT_EQ(o.kind, c.kind) << c.what;
        EXPECT_EQ(o.noExifTime, c.noExifTime) << c.what;
    }
    // A search that reaches the unreadable time ends the run, by either placer; a photo
    // placed before it does not reach it.
    const LogTable cut = Track(true);
    for (const bool interpolate : {false, true}) {
        const auto placer = MakePhotoPlacer(cut, "log.gpx", interpolate, 10, std::nullopt);
        // 12:02:00 is later than every readable point, so the search goes on to row 5 and gives
        // its message instead of an after-the-last skip.
        EXPECT_EQ(PlacePhoto(*placer, photo(At(12, 2, 0)), offset).error, kUnreadable);
        EXPECT_TRUE(PlacePhoto(*placer, photo(At(12, 0, 0)), offset).placed());
    }
    const PhotoOutcome notUtf8 = PlacePhoto(
        *matcher, ReadRunPhotoTime({"/p/b\uFFFD.JPG", false}, PhotoTimeSource::Exif), offset);
    // The reason set while reading the time passes through PlacePhoto into the outcome, and
    // SkippedLine puts it after the dash.
    EXPECT_EQ(SkippedLine("b\uFFFD.JPG", notUtf8),
              "File skipped: b\uFFFD.JPG - the name is not UTF-8");
    EXPECT_EQ(SkippedLine("IMG_10.jpg", PhotoOutcome{}), "File skipped: IMG_10.jpg");
}

TEST(PhotoRunStages, OutcomesAreCountedAndClosedBySummary) {
    const auto skip = [](SkipKind kind, bool noExifTime = false) {
        PhotoOutcome o;
        o.kind = kind;
        o.noExifTime = noExifTime;
        return o;
    };
    PhotoOutcome placed;
    placed.record.matched = true;
    // Still matched, yet its reason makes it count as skipped, under the other reasons.
    PhotoOutcome refused = placed;  // the output could not take it
    refused.why = "the name holds a tab or line break";
    PhotoRunResult r;
    // Eight outcomes are counted against nine files; the totals below come from the outcomes, 2 +
    // 6, not from this number.
    r.files = 9;
    for (const PhotoOutcome& o :
         {placed, placed, refused, skip(SkipKind::BeforeFirst), skip(SkipKind::AfterLast),
          skip(SkipKind::AfterLast), skip(SkipKind::InGap), skip(SkipKind::Other, true)})
        CountOutcome(r, o);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.skipped, 6);
    // The parts add up to the skipped total, 1 + 2 + 1 + 1 + 1 = 6: the photo without EXIF time
    // has the kind Other but is listed apart, not twice.
    EXPECT_EQ(ClosingLines(r, std::nullopt, 2.5),
              std::vector<std::string>({"2 photos placed, 6 skipped (1 before the first point, 2 "
                                        "after the last, 1 in gaps longer than 2.5 s, 1 without "
                                        "EXIF time, 1 for other reasons)"}));
    r.aborted = true;
    r.copies = 1;
    r.copyFailures = 1;
    const std::vector<std::string> lines = ClosingLines(r, "/p/geotagged", 10);
    // The last line is left out of the comparison; before it must come the stop, then the copies.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1),
              std::vector<std::string>({"STOPPED: User canceled operation",
                                        "Geotagged copies: 1 written to /p/geotagged, 1 failed"}));
}
