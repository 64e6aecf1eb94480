#include "photomatcher.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"
#include "datetimevalue.h"

using namespace ts;
using ts::test::makeTable;

namespace {

const std::vector<std::string> kHeader = {"Lat",       "Lon",       "time",      "ele_raw",
                                          "Altimeter", "NickAngle", "RollAngle", "Compass"};

double At(int day, int h, int m, int s, int ms = 0) {
    return *EncodeDate(2020, 7, day) + EncodeTime(h, m, s, ms);
}

std::vector<std::string> Fields(const PhotoLogData& d) {
    return {d.latitude,  d.longitude, d.heightGps, d.heightBaro, d.rollAngle,
            d.nickAngle, d.yaw,       d.time,      d.fileName};
}

}  // namespace

TEST(PhotoMatcher, FillsTheFourGroupsIndependently) {
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<std::string> row;
        std::vector<std::string> expect;  // latitude .. fileName
        bool matched = true;
    } cases[] = {
        {"all columns",
         kHeader,
         {"50,5", "8,25", "2020-07-04T12:00:00Z", "203,5", "2033,'+'", "1,5", "-0,5",
          "12,5;80,25;3;271,25"},
         {"50.5", "8.25", "203.5", "101.65", "-0.5", "1.5", "271.3", "2020-07-04T12:00:00Z", ""}},
        {"compass of two fields, altimeter not a number",
         kHeader,
         {"50,5", "8,25", "2020-07-04T12:00:00Z", "203", "x,'+'", "1", "2", "90;84"},
         {"50.5", "8.25", "203", "", "2", "1", "", "2020-07-04T12:00:00Z", ""}},
        {"yaw not a number stays as logged",
         kHeader,
         {"50,5", "8,25", "2020-07-04T12:00:00Z", "203", "-100,'-'", "1", "2", "1;2;3;a,b"},
         {"50.5", "8.25", "203", "-5.00", "2", "1", "a,b", "2020-07-04T12:00:00Z", ""}},
        {"no Lon: the rest of the first group stays, the other groups run",
         {"Lat", "time", "ele_raw", "Altimeter", "NickAngle", "RollAngle", "Compass"},
         {"50,5", "2020-07-04T12:00:00Z", "203", "20,'+'", "1", "2", "0;0;0;0,04"},
         {"50.5", "0", "203", "1.00", "", "", "0.0", "2020-07-04T12:00:00Z", ""}},
        {"no Lat: nothing of the first group, no position",
         {"time", "Lon", "ele_raw"},
         {"2020-07-04T12:00:00Z", "8,25", "203"},
         {"", "", "203", "", "", "", "", "2020-07-04T12:00:00Z", ""},
         false},
        {"Lat exactly 0: a point without fix, no position",
         {"Lat", "Lon", "time"},
         {"0", "8,25", "2020-07-04T12:00:00Z"},
         {"0", "8.25", "", "", "", "", "", "2020-07-04T12:00:00Z", ""},
         false},
    };
    for (const Case& c : cases) {
        const LogTable table = makeTable(c.header, {c.row});
        PhotoLogData d;
        EXPECT_EQ(PhotoMatcher(table, "log.gpx").GetPhotoLogData(d, At(1, 12, 0, 0)), "");
        EXPECT_EQ(Fields(d), c.expect) << c.what;
        EXPECT_EQ(d.matched, c.matched) << c.what;
    }
}

TEST(PhotoMatcher, MatchesTheFirstRowOfTheSecondWhateverTheDate) {
    const LogTable table = makeTable({"time", "Lat", "Lon"}, {{"2020-07-04T11:59:59Z", "1", "1"},
                                                              {"2020-07-04T12:00:00Z", "2", "2"},
                                                              {"2020-07-04T12:00:00Z", "3", "3"},
                                                              {"2020-07-05T12:00:01Z", "4", "4"},
                                                              {"2020-07-06T11:59:59Z", "5", "5"}});
    const PhotoMatcher m(table, "log.gpx");
    EXPECT_EQ(m.findRow(At(4, 12, 0, 0)), 2);
    EXPECT_EQ(m.findRow(At(4, 12, 0, 0, 999)), 2);  // fractions: the second below
    EXPECT_EQ(m.findRow(At(9, 11, 59, 59)), 1);     // another day: the first row of that time
    EXPECT_EQ(m.findRow(At(4, 12, 0, 1)), 4);
    EXPECT_EQ(m.findRow(At(4, 12, 0, 2)), 0);

    PhotoLogData none;
    none.matched = true;
    none.heightGps = "kept";
    EXPECT_EQ(m.GetPhotoLogData(none, At(4, 13, 0, 0)), "");
    EXPECT_FALSE(none.matched);
    EXPECT_EQ(none.heightGps, "kept");
}

TEST(PhotoMatcher, UnreadableTimeStopsOnlySearchesThatReachIt) {
    const LogTable table = makeTable({"time", "Lat"}, {{"2020-07-04T12:00:00Z", "1"},
                                                       {"2020-07-04 12:00:01", "2"},
                                                       {"2020-07-04T12:00:02Z", "3"}});
    const PhotoMatcher m(table, "log.gpx");
    PhotoLogData d;
    EXPECT_EQ(m.GetPhotoLogData(d, At(4, 12, 0, 0)), "");
    EXPECT_EQ(d.latitude, "1");
    EXPECT_TRUE(d.matched);
    // Row 3 lies beyond the unreadable row 2, and so does every time without a match.
    for (const double t : {At(4, 12, 0, 2), At(4, 18, 0, 0)}) {
        EXPECT_EQ(m.GetPhotoLogData(d, t),
                  "log.gpx: row 2: the time \"2020-07-04 12:00:01\" is not a GPS date and time "
                  "(yyyy-mm-ddThh:mm:ss)");
    }
}

TEST(PhotoMatcher, WithoutTimeColumnEveryPhotoIsUnmatched) {
    const LogTable table = makeTable({"Lat", "Lon"}, {{"1", "2"}});
    PhotoLogData d;
    EXPECT_EQ(PhotoMatcher(table, "").GetPhotoLogData(d, At(4, 12, 0, 0)), "");
    EXPECT_FALSE(d.matched);
    EXPECT_EQ(d.time, "");
}
