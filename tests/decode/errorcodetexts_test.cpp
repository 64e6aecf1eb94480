/*
 * Checks how text files are cut into lines and turned into UTF-8, and how error codes find their
 * text in such lines. ReadTextLines picks the encoding from the byte order mark and falls back to
 * Latin-1 without one. ErrorCodeTexts uses a line's position as its code, which is why empty lines
 * must be kept. The last test checks the file of texts that the program ships.
 */
#include "errorcodetexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textfilelines.h"

using namespace ts;
namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary folder, removed with its contents when the test ends.
class TextFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the path, so the tests of this fixture do not share
        // files.
        dir = fs::temp_directory_path() /
              ("ts_textfiles_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        // Binary mode keeps the line breaks as given; text mode on Windows would turn LF into CR
        // LF. The temporary stream closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    fs::path dir;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(TextFiles, LineBreaksAndEncodings) {
    // Texts with NUL bytes are built with a length, as a plain literal would end at the first NUL.
    // In the last case D83D has no partner and becomes U+FFFD, "x" is read normally and the single
    // byte left over is dropped.
    struct Case {
        const char* what;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF, no final break", "a\r\nb", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
        {"empty lines count", "a\n\n", {"a", ""}},
        {"a lone break", "\n", {""}},
        {"empty file", "", {}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"UTF-8 BOM", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n", {"\xC3\xA9t\xC3\xA9"}},
        {"UTF-8 BOM only", "\xEF\xBB\xBF", {}},
        {"no BOM: Latin-1", "\xE9t\xE9\n\xB0", {"\xC3\xA9t\xC3\xA9", "\xC2\xB0"}},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xE9\0",
                     10),
         {"a", "\xC3\xA9"}},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n\x20\xAC", 8), {"a", "\xE2\x82\xAC"}},
        {"UTF-16 LE surrogate pair",
         std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         {"\xF0\x9F\x98\x80"}},
        {"UTF-16 LE unpaired surrogate, odd byte",
         std::string("\xFF\xFE\x3D\xD8x\0y", 7),
         {"\xEF\xBF\xBDx"}},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the call has to set it.
        bool found = false;
        EXPECT_EQ(ReadTextLines(write("t.txt", c.bytes), &found), c.expected) << c.what;
        EXPECT_TRUE(found);
    }
}

TEST_F(TextFiles, MissingFileGivesNoLines) {
    bool found = true;
    EXPECT_TRUE(ReadTextLines((dir / "none.txt").string(), &found).empty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(ReadTextLines(dir.string(), &found).empty());  // a folder is no file
    EXPECT_FALSE(found);

    // A missing file is no error for the caller: the table is empty and a code is shown as its
    // bare number.
    const ErrorCodeTexts codes = ErrorCodeTexts::load((dir / "none.txt").string());
    EXPECT_EQ(codes.size(), 0);
    EXPECT_EQ(codes.text(0), "0");
    EXPECT_EQ(codes.text(7), "7");
}

TEST_F(TextFiles, ErrorCodeTextByPosition) {
    const ErrorCodeTexts codes =
        ErrorCodeTexts::load(write("errorcodes.txt", "No error\r\n\r\nGPS lost\r\n"));
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes.text(0), "0: No error");
    EXPECT_EQ(codes.text(1), "1: ");  // an empty line is the text of its code
    EXPECT_EQ(codes.text(2), "2: GPS lost");
    EXPECT_EQ(codes.text(3), "3");
    EXPECT_EQ(codes.text(-1), "-1");
    EXPECT_EQ(codes.text(INT32_MIN), "-2147483648");
}

TEST(ShippedErrorCodes, PlainTextForCodesZeroToForty) {
    bool found = false;
    const Lines lines = ReadTextLines(std::string(TS_DATA) + "/errorcodes.txt", &found);
    ASSERT_TRUE(found);
    // Codes 0 to 40 need 41 lines; one inserted or removed would shift the texts of all codes
    // after it.
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "No error");
    for (const std::string& l : lines) {
        EXPECT_FALSE(l.empty());
        // Printable ASCII reads the same in Latin-1 and UTF-8, so the file needs no byte order
        // mark. Bytes above 127 fail the test whether char is signed or not.
        for (char ch : l) EXPECT_TRUE(ch >= ' ' && ch < 127) << l;
    }
}
