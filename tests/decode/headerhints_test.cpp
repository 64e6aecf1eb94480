#include "headerhints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "logloader.h"

using namespace ts;

namespace {

TEST(HeaderHints, FirstLineContainingTheNameWins) {
    const HeaderHints hints({"Altimeter: barometric height", "MotorCurrent: per motor",
                             "Current: battery", "no colon here", "WP: a: b"});
    struct Case {
        const char* name;
        const char* hint;
    };
    const Case cases[] = {
        {"Altimeter", " barometric height"},  // leading blank kept
        {"Alt", " barometric height"},        // any line that contains the name serves it
        {"Current", " per motor"},            // the motor line comes first
        {"colon", "no colon here"},           // no colon: the whole line
        {"WP", " a: b"},                      // only the first colon splits
        {"sat", ""},
        {"altimeter", ""},  // case-sensitive
        {"", ""},           // an empty name is in no line
    };
    for (const Case& c : cases) EXPECT_EQ(hints.HeaderHint(c.name), c.hint) << c.name;
}

TEST(HeaderHints, MissingFileGivesNoHints) {
    EXPECT_TRUE(HeaderHints::load("/nonexistent/headerhint.txt").empty());
    EXPECT_TRUE(HeaderHints::load("").empty());
    EXPECT_EQ(HeaderHints().HeaderHint("Voltage"), "");
}

// Every column of the sample log must be served by its own line of the shipped file, not
// by an earlier line that merely mentions it.
TEST(HeaderHints, ShippedFileGivesEverySampleColumnItsOwnLine) {
    const std::string sample = std::string(TS_SAMPLES) + "/demo-flight.gpx";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample log";
    const LoadResult log = loadLog(sample);
    ASSERT_EQ(log.status, LoadStatus::Ok) << log.error;
    const HeaderHints hints = HeaderHints::load(std::string(TS_DATA) + "/headerhint.txt");
    ASSERT_FALSE(hints.empty());

    int checked = 0;
    for (int c = 1; c < log.table.columnCount(); ++c) {
        const std::string name(log.table.cell(c, 0));
        if (name.empty()) continue;
        const std::string* serving = nullptr;
        for (const std::string& line : hints.lines())
            if (line.find(name) != std::string::npos) {
                serving = &line;
                break;
            }
        ASSERT_NE(serving, nullptr) << name << " has no hint";
        std::istringstream head(serving->substr(0, serving->find(':')));
        std::vector<std::string> names;
        for (std::string word; head >> word;) names.push_back(word);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " is served by: " << *serving;
        EXPECT_FALSE(hints.HeaderHint(name).empty()) << name;
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

}  // namespace
