#include "logpipeline.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "datafiles.h"
#include "errorcodetexts.h"

using namespace ts;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expectSameResults(const LoadedLog& kept, const LoadedLog& passed, const std::string& what) {
    EXPECT_EQ(passed.load.status, kept.load.status) << what;
    EXPECT_EQ(passed.load.error, kept.load.error) << what;
    EXPECT_EQ(passed.load.firmware, kept.load.firmware) << what;
    EXPECT_EQ(passed.load.information, kept.load.information) << what;
    EXPECT_EQ(passed.errorCount, kept.errorCount) << what;
    EXPECT_EQ(passed.useRawGpsAvailable, kept.useRawGpsAvailable) << what;
    EXPECT_EQ(passed.errorLines.texts(), kept.errorLines.texts()) << what;
    ASSERT_EQ(passed.statistics.size(), kept.statistics.size()) << what;
    for (size_t i = 0; i < kept.statistics.size(); ++i) {
        const ColumnStatistic &a = passed.statistics[i], &b = kept.statistics[i];
        EXPECT_EQ(a.columnName, b.columnName) << what;
        EXPECT_EQ(a.column, b.column) << what << " " << b.columnName;
        EXPECT_EQ(a.minValue, b.minValue) << what << " " << b.columnName;
        EXPECT_EQ(a.maxValue, b.maxValue) << what << " " << b.columnName;
        EXPECT_EQ(a.minRow, b.minRow) << what << " " << b.columnName;
        EXPECT_EQ(a.maxRow, b.maxRow) << what << " " << b.columnName;
    }
    EXPECT_EQ(passed.checksum.verdict, kept.checksum.verdict) << what;
    EXPECT_EQ(passed.checksum.failedRows, kept.checksum.failedRows) << what;
    EXPECT_EQ(passed.checksum.allLine, kept.checksum.allLine) << what;
    ASSERT_TRUE(kept.summary && passed.summary) << what;
    EXPECT_TRUE(*passed.summary == *kept.summary) << what;
    EXPECT_GT(kept.summary->points, 0) << what;
    ASSERT_TRUE(kept.check && passed.check) << what;
    EXPECT_EQ(passed.check->checks, kept.check->checks) << what;
}

}  // namespace

// Rows that go through the decoding pass and the statistics as they are read, and are not
// kept, give every result the stages give over the kept table: for logs handed on piece by
// piece, and for one whose stream is given up after rows went through (later points wider).
TEST(LoadPipeline, RowsNotKeptGiveTheSameResults) {
    const ErrorCodeTexts codes = ErrorCodeTexts::load(FindDataFile("errorcodes.txt"));
    const std::string demo = std::string(TS_SAMPLES) + "/demo-flight.gpx";
    std::string wider = readAll(demo);
    for (size_t at = wider.size() / 2;
         (at = wider.find("<MotorCurrent>", at)) != std::string::npos;)
        wider.insert(at += 14, "1,");
    const std::string widerPath =
        (fs::temp_directory_path() / ("ts_pipeline_" + std::to_string(::getpid()) + ".gpx"))
            .string();
    std::ofstream(widerPath, std::ios::binary) << wider;

    const std::string fixtures = TS_FIXTURES;
    const CheckSettings settings;
    for (const std::string& path :
         {demo, widerPath, fixtures + "/checksum-damaged.gpx", fixtures + "/photo-flight.gpx",
          fixtures + "/small-flight.gpx"}) {
        PipelineOptions options;
        options.errorCodes = &codes;
        options.checksum.enabled = true;
        options.load.chunkBytes = 700;
        options.summary = true;
        options.checks = &settings;
        const LoadedLog kept = RunLoadPipeline(path, options);
        options.keepRows = false;
        const LoadedLog passed = RunLoadPipeline(path, options);
        expectSameResults(kept, passed, path);
        // The check's cells, read ahead in blocks of the kept table and on the threads that
        // parse the pieces, judge as those read row by row do (but for the faults, which are
        // the load's).
        const FlightCheck byRow =
            CheckFlight(kept.load.table, {&kept.load.information, 0, 0, kept.load.cutShort});
        ASSERT_EQ(byRow.checks.size(), kept.check->checks.size());
        for (size_t i = 0; i < byRow.checks.size(); ++i)
            if (byRow.checks[i].id != "faults.logged") {
                EXPECT_EQ(byRow.checks[i], kept.check->checks[i])
                    << path << " " << byRow.checks[i].id;
            }
        if (path == demo) {
            EXPECT_TRUE(passed.load.rowsHandedOn);
            EXPECT_GT(passed.errorCount, 0);
            EXPECT_LT(passed.load.table.rowCount(), kept.load.table.rowCount());
        }
        if (path == widerPath) {
            EXPECT_FALSE(passed.load.rowsHandedOn);
        }
    }
    fs::remove(widerPath);
}
