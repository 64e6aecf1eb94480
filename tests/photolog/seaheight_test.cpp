#include "seaheight.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"
#include "logloader.h"
#include "photomatcher.h"

using namespace ts;
using ts::test::makeTable;

TEST(SeaHeight, TakeOffGpsHeightPlusTheBarometricClimb) {
    const LoadResult loaded = loadLog(std::string(TS_FIXTURES) + "/photo-flight.gpx");
    ASSERT_EQ(loaded.status, LoadStatus::Ok);
    // Row 3 is the first more than 1 m above the first point: GPS 203.5 m, barometer 101.65 m.
    const SeaLevelReference sea = FindSeaLevelReference(loaded.table);
    EXPECT_EQ(sea.row, 3);
    ASSERT_TRUE(sea.offset);
    EXPECT_NEAR(*sea.offset, 101.85, 1e-9);
    const std::pair<int, const char*> rows[] = {
        {1, "202.35"}, {3, "203.50"}, {4, "101.85"}, {5, ""}};  // row 5's barometer is unreadable
    for (const auto& [row, height] : rows) {
        PhotoLogData d;
        FillPhotoLogData(loaded.table, row, d, sea.offset);
        EXPECT_EQ(d.heightSea, height) << row;
    }
    PhotoLogData without;
    FillPhotoLogData(loaded.table, 1, without);
    EXPECT_EQ(without.heightSea, "");
}

TEST(SeaHeight, ReferenceOrWhyThereIsNone) {
    const struct {
        const char* what;
        LogTable table;
        int row;
        std::optional<double> offset;
        std::string problem;
    } cases[] = {
        {"never left the ground: the first point",
         makeTable({"ele_raw", "Altimeter"}, {{"500", "100,'+'"}, {"501", "100,'+'"}}), 1, 495.0,
         ""},
        {"no ele_raw at take-off: ele",
         makeTable({"ele_raw", "ele", "Altimeter"},
                   {{"500", "480", "0,'+'"}, {"", "490", "40,'+'"}}),
         2, 488.0, ""},
        {"no GPS height", makeTable({"Altimeter"}, {{"0,'+'"}}), 1, std::nullopt,
         "no GPS height at the take-off point (row 1)"},
        {"no barometer", makeTable({"ele"}, {{"480"}}), 1, std::nullopt,
         "no barometric height at the take-off point (row 1)"},
        {"no points", makeTable({"ele", "Altimeter"}, {}), 0, std::nullopt,
         "the log has no track points"},
    };
    for (const auto& c : cases) {
        const SeaLevelReference sea = FindSeaLevelReference(c.table);
        EXPECT_EQ(sea.row, c.row) << c.what;
        EXPECT_EQ(sea.offset, c.offset) << c.what;
        EXPECT_EQ(sea.problem, c.problem) << c.what;
    }
}
