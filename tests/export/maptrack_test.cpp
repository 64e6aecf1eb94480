#include "maptrack.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"

using namespace ts;

namespace {

// An empty "ele" column, then latitude and longitude.
LogTable LatLonTable(const std::vector<std::pair<std::string, std::string>>& rows,
                     const char* latName = "Lat") {
    std::vector<std::vector<std::string>> cells;
    for (const auto& [lat, lon] : rows) cells.push_back({"", lat, lon});
    return test::makeTable({"ele", latName, "Lon"}, cells);
}

}  // namespace

TEST(MapTrack, OnePointPerRowInOrder) {
    const MapTrack t = ReadMapTrack(
        LatLonTable({{"48,5", "9,25"}, {" -47,1 ", "8"}, {"90", "-180"}, {"-90", "180"}}));
    ASSERT_TRUE(t.hasColumns && t.ok());
    ASSERT_EQ(t.points.size(), 4u);
    EXPECT_DOUBLE_EQ(t.points[0].lat, 48.5);
    EXPECT_DOUBLE_EQ(t.points[0].lon, 9.25);
    EXPECT_DOUBLE_EQ(t.points[1].lat, -47.1);
    EXPECT_DOUBLE_EQ(t.points[1].lon, 8.0);
}

TEST(MapTrack, NamesAreExact) {
    const MapTrack t = ReadMapTrack(LatLonTable({{"48,5", "9,25"}}, "LAT"));
    EXPECT_FALSE(t.hasColumns);
    EXPECT_TRUE(t.ok());
    EXPECT_TRUE(t.points.empty());
}

// A cell that is no number, or no coordinate, leaves no points at all and names its row and
// column.
TEST(MapTrack, NonNumberEndsTheReadingWithNoPoints) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> rows;
        int badRow;
        const char* error;
    } cases[] = {
        {{{"48,5", "9,25"}, {"48.6", "9,3"}}, 2, "row 2: Lat \"48.6\" is not a number"},
        {{{"48,5", "9,25"}, {"48,6", "9,3"}, {"48,7", ""}}, 3, "row 3: Lon \"\" is not a number"},
        {{{"1e999", "9"}}, 1, "row 1: Lat \"1e999\" is not a number"},
        // Numbers, but no coordinates: the browser would hang or blank the map on them.
        {{{"48,5", "9,25"}, {"1e308", "9"}}, 2, "row 2: Lat \"1e308\" is outside -90 to 90"},
        {{{"48,5", "1e20"}}, 1, "row 1: Lon \"1e20\" is outside -180 to 180"},
        {{{"-90,0001", "9"}}, 1, "row 1: Lat \"-90,0001\" is outside -90 to 90"},
        {{{"48", "180,5"}}, 1, "row 1: Lon \"180,5\" is outside -180 to 180"},
    };
    for (const Case& c : cases) {
        const MapTrack t = ReadMapTrack(LatLonTable(c.rows));
        EXPECT_TRUE(t.hasColumns);
        EXPECT_TRUE(t.points.empty());
        EXPECT_EQ(t.badRow, c.badRow);
        EXPECT_EQ(t.error, c.error);
    }
}

// Rows the flight summary's position rule refuses keep their place without a position, so the
// map breaks its line there; every other row is read as it is.
TEST(MapTrack, RowsWithoutAValidPositionHaveNone) {
    const LogTable t = test::makeTable({"Lat", "Lon", "sat", "fix"}, {{"48,1", "11,1", "9", "3d"},
                                                                      {"0", "0", "9", "3d"},
                                                                      {"48,3", "11,3", "0", "3d"},
                                                                      {"48,4", "11,4", "", "none"},
                                                                      {"0", "11,5", "9", "3d"},
                                                                      {"48,6", "11,6", "", ""}});
    const MapTrack track = ReadMapTrack(t);
    ASSERT_TRUE(track.ok());
    ASSERT_EQ(track.points.size(), 6u);
    const bool placed[] = {true, false, false, false, true, true};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(track.points[i].placed(), placed[i]) << i;
    EXPECT_DOUBLE_EQ(track.points[4].lon, 11.5);  // on the equator, not at 0/0
    EXPECT_DOUBLE_EQ(track.points[5].lat, 48.6);
}
