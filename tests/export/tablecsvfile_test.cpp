#include "tablecsvfile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/gpxlog.h"

using namespace ts;
namespace fs = std::filesystem;

namespace {

// 200 points; those from `widerFrom` on have motor currents beside their compass.
std::string flight(int widerFrom = 200) {
    test::GpxLog log;
    for (int i = 0; i < 200; ++i) {
        test::GpxFields extensions = {{"Compass", std::to_string(i % 360) + ",7"}};
        if (i >= widerFrom) extensions.push_back({"MotorCurrent", "1,2,3,4,5,6,7,8"});
        log.point("48." + std::to_string(i), "11.5", {{"ele", std::to_string(i % 97) + ".5"}},
                  extensions);
    }
    return log.text();
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TableCsvFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ts_tablecsv_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        out_ = (dir_ / "out.csv").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Loads the text in small pieces with the file hooked in; calls of rowsDone are counted.
    LoadResult load(const std::string& text, TableCsvFile& file) {
        LoadOptions o;
        o.chunkBytes = 600;
        file.hookInto(o);
        o.rowsDone = [&, done = o.rowsDone](const LogTable& t, int from, int to,
                                            std::string& prepared) {
            ++calls_;
            done(t, from, to, prepared);
        };
        return loadLogFromText(text, "test.gpx", o);
    }

    fs::path dir_;
    std::string out_;
    int calls_ = 0;
};

}  // namespace

// The file holds the table's text whether the rows went out during the load, or the stream
// gave up after some had (a later point wider than the ones before), and replaces the old one.
TEST_F(TableCsvFileTest, HoldsTheTableWrittenDuringOrAfterTheLoad) {
    const std::string streamed = flight();
    const std::string givenUp = flight(150);
    for (const std::string* text : {&streamed, &givenUp})
        for (bool decoded : {false, true}) {
            std::ofstream(out_) << "old";
            calls_ = 0;
            const CsvCells cells{decoded ? CellTexts::Decoded : CellTexts::Stored, nullptr};
            TableCsvFile file(out_, cells);
            const LoadResult r = load(*text, file);
            ASSERT_EQ(r.status, LoadStatus::Ok) << r.error;
            EXPECT_GT(calls_, 0);  // rows went out before the load ended
            EXPECT_EQ(r.rowsHandedOn, text == &streamed);
            EXPECT_EQ(file.finish(r), "");
            LoadOptions whole;
            whole.reference = true;
            const LoadResult reference = loadLogFromText(*text, "test.gpx", whole);
            std::string expected;
            CsvWriter([&](std::string_view part) { expected += part; }, cells)
                .writeTable(reference.table, {1, 0});
            EXPECT_EQ(readAll(out_), expected) << decoded;
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
        }
}

// A load that fails after rows went out leaves the old file as it was and no other file;
// a file that cannot be made is told after a load that worked, naming the path.
TEST_F(TableCsvFileTest, FailuresLeaveNothingBehind) {
    std::ofstream(out_) << "old";
    {
        TableCsvFile file(out_);
        std::string text = flight();
        text.insert(text.find("<trkpt lat=\"48.150\""),
                    "<trkpt lat=\"1\" lon=\"2\"><ele>1</elx></trkpt>\n");
        const LoadResult r = load(text, file);
        ASSERT_EQ(r.status, LoadStatus::Failed);
        EXPECT_GT(calls_, 0);
    }
    EXPECT_EQ(readAll(out_), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

    // A file that cannot be made: in a missing folder, or where a folder is.
    fs::create_directory(dir_ / "folder");
    for (const fs::path& bad : {dir_ / "no-such-folder" / "out.csv", dir_ / "folder"}) {
        TableCsvFile file(bad.string());
        const LoadResult r = load(flight(), file);
        ASSERT_EQ(r.status, LoadStatus::Ok);
        const std::string error = file.finish(r);
        EXPECT_NE(error.find(bad.string() + ": cannot create the file"), std::string::npos)
            << error;
    }
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

#ifndef _WIN32
// Only a file can take back what it was given: a FIFO or device is written after the load.
TEST_F(TableCsvFileTest, OnlyFilesAreWrittenDuringTheLoad) {
    EXPECT_TRUE(TableCsvFile::canWriteDuringLoad(out_));  // not there yet
    std::ofstream(out_) << "old";
    EXPECT_TRUE(TableCsvFile::canWriteDuringLoad(out_));
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TableCsvFile::canWriteDuringLoad(fifo));
    EXPECT_FALSE(TableCsvFile::canWriteDuringLoad("/dev/null"));
}
#endif
