#include "coordinateticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ts;

namespace {

// Labels take 6 pixels a character and keep 12 from their neighbours.
TickRoom Room(double pixels, int maxTicks = 5) {
    TickRoom room;
    room.axisPixels = pixels;
    room.maxTicks = maxTicks;
    room.labelWidth = [](const std::string& label) { return 6.0 * label.size() + 12; };
    return room;
}

std::vector<std::string> Labels(double lower, double upper, const TickRoom& room) {
    std::vector<std::string> labels;
    for (const CoordinateTick& t : CoordinateTicks(lower, upper, room)) labels.push_back(t.label);
    return labels;
}

}  // namespace

TEST(CoordinateTicks, StepDecimals) {
    const struct {
        double step;
        int decimals;
    } cases[] = {{0.001, 3}, {0.005, 3}, {0.002, 3}, {0.0005, 4}, {1e-7, 7}, {1e-9, 7},
                 {0.1, 1},   {0.5, 1},   {1, 0},     {2, 0},      {50, 0},   {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(StepDecimals(c.step), c.decimals) << c.step;
}

// As many decimals as the step has, written as the table writes them: a track over a few
// hundred metres has steps of 0.0005 degrees, one zoomed in to a few metres of 0.00001.
TEST(CoordinateTicks, LabelsCarryTheStepsDecimals) {
    EXPECT_EQ(Labels(48.1375, 48.1391, Room(1000)),
              (std::vector<std::string>{"48,1375", "48,1380", "48,1385", "48,1390"}));
    EXPECT_EQ(Labels(8.0, 8.004, Room(1000)),
              (std::vector<std::string>{"8,000", "8,001", "8,002", "8,003", "8,004"}));
    EXPECT_EQ(Labels(48.13852, 48.13855, Room(1000)),
              (std::vector<std::string>{"48,13852", "48,13853", "48,13854", "48,13855"}));
    // An axis turned round (a chart file's ChartXInvert) and one west of Greenwich.
    EXPECT_EQ(Labels(8.004, 8.0, Room(1000)).size(), size_t(5));
    EXPECT_EQ(Labels(-0.002, 0.002, Room(1000)),
              (std::vector<std::string>{"-0,002", "-0,001", "0,000", "0,001", "0,002"}));
}

// A short axis takes a coarser step, so that labels never reach into each other; the log's
// seventh decimal is the finest step there is.
TEST(CoordinateTicks, ShortAxesTakeCoarserSteps) {
    // 5 labels of "8,000" need 42 pixels each: 60 pixels hold every second one.
    EXPECT_EQ(Labels(8.0, 8.004, Room(100)), (std::vector<std::string>{"8,000", "8,002", "8,004"}));
    for (const double pixels : {150.0, 339.0}) {
        const std::vector<CoordinateTick> ticks = CoordinateTicks(11.5755, 11.5781, Room(pixels));
        ASSERT_GE(ticks.size(), size_t(2)) << pixels;
        const double apart = (ticks[1].value - ticks[0].value) / 0.0026 * pixels;
        EXPECT_GE(apart, 6.0 * ticks[0].label.size() + 12) << pixels;
    }
    // Too short for two labels of any step inside the range: one label stays.
    const std::vector<CoordinateTick> one = CoordinateTicks(11.5755, 11.5781, Room(60));
    ASSERT_EQ(one.size(), size_t(1));
    EXPECT_TRUE(one[0].value > 11.5755 && one[0].value < 11.5781) << one[0].label;
    EXPECT_EQ(Labels(48.1, 48.1000001, Room(1000)),
              (std::vector<std::string>{"48,1000000", "48,1000001"}));
    EXPECT_TRUE(CoordinateTicks(1, 2, Room(0)).empty());
}
