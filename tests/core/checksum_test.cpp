/*
 * Checks the CRC-16 routines against plain byte steps, and the checksum test of GPX logs against
 * sums worked out here by hand. SmallLog holds a two-point log and computes the chain values that
 * belong in its comments; CheckText writes the bytes to a temporary file and runs the file check
 * on it. The tests then change one thing at a time, such as a stored value, a line end, an
 * encoding or the place of a block edge, and compare failed rows, total, verdict and error. The
 * stream tests take the file results as their reference.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../support/gpxlog.h"
#include "checksumtest.h"
#include "crc16.h"

namespace fs = std::filesystem;
using namespace ts;

namespace {

const ChecksumOptions kOn{true, 0};

std::string Fixture(const char* name) { return std::string(TS_FIXTURES) + "/" + name; }

// Owns one file on disk for as long as the object lives: the constructor writes it, the destructor
// removes it. Don't copy it, since two objects with one path would remove the file under each
// other.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        // The counter tells the files of one process apart and the process id those of test runs
        // going on side by side, so no run overwrites another's bytes.
        static int counter = 0;
        path_ = (fs::temp_directory_path() /
                 ("ts-checksum-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                    .string();
        // Binary mode keeps CR and LF as given, which the line-end tests depend on. The unnamed
        // stream is destroyed at the end of this statement, so the bytes are written out before
        // anyone opens the path.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { fs::remove(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

ChecksumResult CheckText(const std::string& bytes, ChecksumOptions options = kOn) {
    TempFile file(bytes);
    return CheckFileChecksum(file.path(), options);
}

std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string text;
    for (const auto& l : lines) text += l + eol;
    return text;
}

// Feeds the line and then CR LF, whatever line end the file itself has. That is the rule the
// checks follow: a log with bare LF or CR must give the same sums as one with CR LF.
uint16_t Feed(uint16_t crc, const std::string& line) { return Crc16Text(crc, line + "\r\n"); }

// A small log: metadata, two points with their comments, the total. Values are worked out
// line by line here, so the test states which lines feed which chain.
struct SmallLog {
    // Tests reach into this list by index: entries 2 and 3 are the lines between the metadata
    // tags, the only ones of the head that feed the chain. A line put in before them would move
    // the indexes and change the sums.
    std::vector<std::string> head = {"<gpx>",
                                     "<metadata>",
                                     "<desc>FC 2.1</desc>",
                                     "<extensions><Pilot>A</Pilot></extensions>",
                                     "</metadata>",
                                     "<trk>",
                                     "<trkseg>"};
    std::vector<std::string> point1 = {"<trkpt lat=\"48.5\" lon=\"9.25\">", "<ele>312.4</ele>",
                                       "</trkpt>"};
    std::vector<std::string> point2 = {"<trkpt lat=\"48.6\" lon=\"9.26\">", "<ele>313.0</ele>",
                                       "</trkpt>"};
    uint16_t seed = 0;

    uint16_t metadata() const { return Feed(Feed(seed, head[2]), head[3]); }
    // Goes on from the metadata value and feeds the whole point, its start and end tag lines
    // included. The comment after the point is not fed; it stores the value reached here.
    uint16_t chain1() const {
        uint16_t c = metadata();
        for (const auto& l : point1) c = Feed(c, l);
        return c;
    }
    // Takes the value to go on from, because the check continues from what the first comment
    // stores and not from what it computed. PointComments passes wrong stored values here to get
    // the sum that then belongs to point 2.
    uint16_t chain2(uint16_t from) const {
        for (const auto& l : point2) from = Feed(from, l);
        return from;
    }
    uint16_t chain2() const { return chain2(chain1()); }
    // The sum wraps at 16 bits: the operands are added as int and the cast keeps the low half.
    // With 40000, 30000 and 20000 the sum 90000 becomes 24464.
    uint16_t total() const { return static_cast<uint16_t>(metadata() + chain1() + chain2()); }

    // The arguments are texts, not numbers, so that a test can store something that is no integer.
    // An empty c1 or c2 still gives a comment holding only blanks, while an empty last argument
    // leaves the total's comment out altogether.
    std::string text(const std::string& c1, const std::string& c2, const std::string& all) const {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), point1.begin(), point1.end());
        lines.push_back("<!-- " + c1 + " -->");
        lines.insert(lines.end(), point2.begin(), point2.end());
        lines.push_back("<!-- " + c2 + " -->");
        lines.push_back("</trkseg>");
        lines.push_back("</trk>");
        if (!all.empty()) lines.push_back("<!-- " + all + " -->");
        lines.push_back("</gpx>");
        return Join(lines);
    }
    std::string good() const {
        return text(std::to_string(chain1()), std::to_string(chain2()), std::to_string(total()));
    }
};

}  // namespace

TEST(Crc16, KnownValues) {
    // One byte of 1 shows the polynomial itself: it enters as 0x0100, seven shifts bring it to
    // 0x8000, and the eighth drops that bit and XORs in 0x1021.
    EXPECT_EQ(Crc16Step(0, 1), 0x1021);
    EXPECT_EQ(Crc16Text(0, "abc"), 0x9DD6);
    EXPECT_EQ(Crc16Text(0, "123456789"), 0x31C3);  // the XMODEM check value
    EXPECT_EQ(Crc16Text(0x1234, ""), 0x1234);
}

TEST(Crc16, TextMatchesByteSteps) {
    // The block loop must agree with plain steps for every length, start and byte value.
    std::mt19937 gen(5);
    for (size_t len = 0; len < 40; ++len) {
        std::string text(len, '\0');
        for (auto& c : text) c = static_cast<char>(gen());
        const auto start = static_cast<uint16_t>(gen());
        uint16_t expected = start;
        for (unsigned char c : text) expected = Crc16Step(expected, c);
        EXPECT_EQ(Crc16Text(start, text), expected) << "length " << len;
    }
}

TEST(Crc16, EveryWayMatchesByteSteps) {
    // The folding ways take blocks of 16, 64, 128 and 256 bytes and a partial last block:
    // every length around those, at every alignment, from several start values.
    struct Way {
        const char* name;
        uint16_t (*crc)(uint16_t, std::string_view);
        // False skips the way. The folded ones ask for this at run time, so a passing run covers
        // them only on a machine where the answer is yes.
        bool available;
    };
    const Way ways[] = {{"Crc16Text", Crc16Text, true},
                        {"sliced", crc16::Sliced, true},
                        {"folded", crc16::Folded, crc16::CanFold()},
                        {"folded wide", crc16::FoldedWide, crc16::CanFoldWide()}};
    std::vector<size_t> lengths;
    for (size_t len = 0; len <= 300; ++len) lengths.push_back(len);
    // Adds lengths beyond the dense range: both sides of 384, which is 256 + 128, and sizes that
    // take many blocks with an odd rest, such as 65613. The largest must stay last, because the
    // buffer is sized from lengths.back().
    for (size_t len : {383, 384, 385, 511, 1270, 4099, 65536 + 77}) lengths.push_back(len);
    std::mt19937 gen(11);
    // Sixteen spare bytes let the longest text start at any offset: 15 + 65613 ends at 65628 of
    // 65629 bytes, so substr never shortens it.
    std::string bytes(lengths.back() + 16, '\0');
    for (auto& c : bytes) c = static_cast<char>(gen());
    for (size_t len : lengths) {
        for (size_t offset = 0; offset < 16; ++offset) {
            // The view points into the shared buffer without copying, so offsets 0 to 15 give
            // sixteen different start addresses modulo 16. A copied string would lose that.
            const std::string_view text = std::string_view(bytes).substr(offset, len);
            for (uint16_t start : {uint16_t{0}, uint16_t{0xFFFF}, static_cast<uint16_t>(gen())}) {
                uint16_t expected = start;
                for (unsigned char c : text) expected = Crc16Step(expected, c);
                for (const Way& way : ways) {
                    if (!way.available) continue;
                    ASSERT_EQ(way.crc(start, text), expected)
                        << way.name << ", length " << len << ", offset " << offset << ", start "
                        << start;
                }
            }
        }
    }
}

TEST(ChecksumTest, SwitchedOffDoesNothing) {
    // The damaged fixture is used on purpose: had the check run, its altered points would show up
    // in failedRows.
    const auto r = CheckFileChecksum(Fixture("checksum-damaged.gpx"), {false, 0});
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.failedRows.empty());
    EXPECT_TRUE(r.allLine.empty());
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.verdict, ChecksumVerdict::None);
}

TEST(ChecksumTest, GeneratedFiles) {
    const auto good = CheckFileChecksum(Fixture("checksum-good.gpx"), kOn);
    EXPECT_TRUE(good.ran);
    EXPECT_EQ(good.verdict, ChecksumVerdict::Good);
    EXPECT_TRUE(good.failedRows.empty());
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.allLine, "All: " + std::to_string(good.total));

    const auto sample = CheckFileChecksum(std::string(TS_SAMPLES) + "/demo-flight.gpx", kOn);
    EXPECT_EQ(sample.verdict, ChecksumVerdict::Good);
    EXPECT_TRUE(sample.failedRows.empty());

    // Points 3, 5 and 36 were altered after their checksums; rows sort as text.
    const auto damaged = CheckFileChecksum(Fixture("checksum-damaged.gpx"), kOn);
    EXPECT_EQ(damaged.verdict, ChecksumVerdict::Bad);
    EXPECT_EQ(damaged.failedRows, (std::vector<std::string>{"3", "36", "5"}));
    EXPECT_EQ(damaged.error, "");

    const auto none = CheckFileChecksum(Fixture("checksum-none.gpx"), kOn);
    EXPECT_EQ(none.verdict, ChecksumVerdict::None);
    EXPECT_TRUE(none.failedRows.empty());
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(none.allLine, "All: " + std::to_string(none.total));
}

TEST(ChecksumTest, SmallLogChains) {
    SmallLog log;
    const auto good = CheckText(log.good());
    EXPECT_EQ(good.verdict, ChecksumVerdict::Good);
    EXPECT_TRUE(good.failedRows.empty());
    EXPECT_EQ(good.total, log.total());

    log.seed = 0xBEEF;
    EXPECT_EQ(CheckText(log.good(), {true, 0xBEEF}).verdict, ChecksumVerdict::Good);
    EXPECT_EQ(CheckText(log.good(), kOn).verdict, ChecksumVerdict::Bad);
}

// The tests' log builder writes the sums worked out by hand above, and the test takes them
// in a log of any shape; its wrong sums fail every point.
TEST(ChecksumTest, TheTestLogBuilderWritesTheDevicesSums) {
    SmallLog hand;
    hand.seed = 0xBEEF;
    test::GpxLog small;
    small.eol = "\r\n";
    // SmallLog has no XML declaration, and text() must equal hand.good() byte for byte, so the
    // builder's own one is taken out.
    small.declaration = "";
    small.metadata = {hand.head[2], hand.head[3]};
    small.checksums = test::GpxChecksums::Right;
    small.seed = hand.seed;
    small.point("48.5", "9.25", {{"ele", "312.4"}}).point("48.6", "9.26", {{"ele", "313.0"}});
    EXPECT_EQ(small.text(), hand.good());

    test::GpxLog flight;
    flight.metadata = {"<desc>FC 2.1</desc>", "<time>2026-05-14T10:00:00Z</time>"};
    for (int i = 0; i < 3; ++i)
        flight.point("48." + std::to_string(i), "9.5",
                     {{"ele", "312.4"}, {"time", "2026-05-14T10:00:0" + std::to_string(i) + "Z"}},
                     {{"Voltage", "16." + std::to_string(i)}, {"Compass", "1,2"}});
    flight.checksums = test::GpxChecksums::Right;
    auto r = CheckText(flight.text());
    EXPECT_EQ(r.verdict, ChecksumVerdict::Good);
    EXPECT_TRUE(r.failedRows.empty());
    flight.checksums = test::GpxChecksums::Wrong;
    r = CheckText(flight.text());
    EXPECT_EQ(r.verdict, ChecksumVerdict::Bad);
    EXPECT_EQ(r.failedRows, (std::vector<std::string>{"1", "2", "3"}));
    flight.checksums = test::GpxChecksums::None;
    EXPECT_EQ(CheckText(flight.text()).verdict, ChecksumVerdict::None);
}

TEST(ChecksumTest, PointComments) {
    const SmallLog log;
    const std::string c1 = std::to_string(log.chain1()), c2 = std::to_string(log.chain2());
    const std::string total = std::to_string(log.total());
    struct Case {
        const char* what;
        std::string first, second;
        std::vector<std::string> failed;
    };
    // XOR 1 flips the lowest bit, so 1000 would be stored as 1001 and point 2 starts from 1001.
    // Adding 65536 leaves the low 16 bits as they were, so c2 still holds. The low 16 bits of -1
    // are 0xFFFF, hence chain2(0xFFFF). A text that is no integer leaves the chain at the computed
    // value, so c2 holds there too.
    const Case cases[] = {
        {"a wrong value marks its point only, the chain goes on from the stored value",
         std::to_string(log.chain1() ^ 1),
         std::to_string(log.chain2(log.chain1() ^ 1)),
         {"1"}},
        {"above 16 bits never matches; its low 16 bits carry on",
         std::to_string(log.chain1() + 65536),
         c2,
         {"1"}},
        {"below 0 never matches", "-1", std::to_string(log.chain2(0xFFFF)), {"1"}},
        {"hexadecimal is an integer",
         "$" +
             [&] {
                 char b[8];
                 std::snprintf(b, sizeof b, "%X", log.chain1());
                 return std::string(b);
             }(),
         c2,
         {}},
        {"a text that is no integer is skipped", "abc", c2, {}},
        {"an empty comment is skipped", "", c2, {}},
        {"both points wrong", "1", "1", {"1", "2"}},
    };
    for (const auto& c : cases) {
        const auto r = CheckText(log.text(c.first, c.second, total));
        EXPECT_EQ(r.failedRows, c.failed) << c.what;
        EXPECT_EQ(r.error, "") << c.what;
    }
}

TEST(ChecksumTest, ChainFollowsTheLineMarkers) {
    // A start line that also holds a comment counts the point but feeds nothing of it.
    SmallLog log;
    log.point2[0] = "<trkpt lat=\"48.6\" lon=\"9.26\"><!-- x -->";
    // Nothing of point 2 is fed, its later lines included, so its chain stays at the first point's
    // value and the total counts that value twice.
    const uint16_t chain2 = log.chain1();
    const uint16_t total = static_cast<uint16_t>(log.metadata() + 2 * log.chain1());
    auto r = CheckText(
        log.text(std::to_string(log.chain1()), std::to_string(chain2), std::to_string(total)));
    EXPECT_TRUE(r.failedRows.empty());
    EXPECT_EQ(r.verdict, ChecksumVerdict::Good);
    r = CheckText(log.text(std::to_string(log.chain1()), "7", std::to_string(total)));
    EXPECT_EQ(r.failedRows, std::vector<std::string>{"2"});

    // Comments after the track are never compared per point; the last one is the total.
    const SmallLog plain;
    std::string text = plain.good();
    // The log then ends in three comments after the track: the total, 1 and the total again. The 1
    // is neither compared with a point nor taken as the total, since another comment follows it.
    text.insert(text.find("</gpx>"),
                "<!-- 1 -->\r\n<!-- " + std::to_string(plain.total()) + " -->\r\n");
    r = CheckText(text);
    EXPECT_TRUE(r.failedRows.empty());
    EXPECT_EQ(r.verdict, ChecksumVerdict::Good);
}

TEST(ChecksumTest, AllLineAndErrors) {
    // Nothing fed: the total is the seed, printed unsigned; no comment, no verdict.
    auto r = CheckText("<gpx>\r\n</gpx>\r\n", {true, 0xFFFF});
    EXPECT_EQ(r.allLine, "All: 65535");
    EXPECT_EQ(r.verdict, ChecksumVerdict::None);
    EXPECT_EQ(r.error, "");

    // A last comment that is no integer: error, no verdict, but the line is still there.
    const SmallLog log;
    // The stored 5 is wrong for point 2, yet the total below still equals log.total(): the sum
    // takes the computed chain values, and a stored one only sets where the next point starts.
    r = CheckText(log.text(std::to_string(log.chain1()), "5", "total"));
    EXPECT_EQ(r.error, "Unexpected ERROR in CheckSum Test");
    EXPECT_EQ(r.verdict, ChecksumVerdict::None);
    EXPECT_EQ(r.failedRows, std::vector<std::string>{"2"});
    EXPECT_EQ(r.allLine, "All: " + std::to_string(log.total()));

    for (const std::string& path :
         {std::string("/nonexistent/none.gpx"), fs::temp_directory_path().string()}) {
        r = CheckFileChecksum(path, {true, 77});
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(r.error, "Unexpected ERROR in CheckSum Test") << path;
        EXPECT_EQ(r.allLine, "All: 77") << path;
        EXPECT_EQ(r.verdict, ChecksumVerdict::None);
    }
}

TEST(ChecksumTest, LineEndsAndEncodings) {
    const SmallLog log;
    const std::string crlf = log.good();
    const auto expectGood = [&](const std::string& bytes, const char* what) {
        const auto r = CheckText(bytes);
        EXPECT_EQ(r.verdict, ChecksumVerdict::Good) << what;
        EXPECT_TRUE(r.failedRows.empty()) << what;
        EXPECT_EQ(r.total, log.total()) << what;
    };
    // Derived in this order: lf drops each CR, cr turns the remaining LFs into CRs, and mixed goes
    // through the three endings in turn. No line is empty, so a bare CR is never followed by a
    // bare LF, which would read as one CR LF.
    std::string lf, cr, mixed;
    for (char c : crlf)
        if (c != '\r') lf += c;
    for (char c : lf) cr += c == '\n' ? '\r' : c;
    const char* ends[] = {"\r\n", "\n", "\r"};
    size_t n = 0;
    for (char c : lf) {
        if (c == '\n')
            mixed += ends[n++ % 3];
        else
            mixed += c;
    }
    expectGood(crlf, "CR LF");
    expectGood(lf, "LF");
    expectGood(cr, "CR");
    expectGood(mixed, "mixed");
    std::string noFinalBreak = crlf.substr(0, crlf.size() - 2);
    expectGood(noFinalBreak, "no line break after the last line");

    // An empty line inside a point is fed as CR LF alone.
    std::string blank = crlf;
    blank.insert(blank.find("<ele>312.4"), "\r\n");
    // The extra CR LF changes point 1's chain only. Point 2 goes on from the stored value and
    // still matches, so just row 1 fails.
    EXPECT_EQ(CheckText(blank).failedRows, (std::vector<std::string>{"1"}));
}

TEST(ChecksumTest, CharactersAreFedByTheirCode) {
    // Each character feeds the low byte of its UTF-16 code unit: U+00E9 feeds 0xE9 and
    // U+1F600 (D83D DE00) feeds 0x3D and 0x00, whatever the file's encoding.
    const std::u16string desc = u"<desc>FC \u00E9t\u00E9 \U0001F600</desc>";
    std::string low;
    // The result holds the bytes E9, 3D and 00, and is both what the chain is fed and what the
    // single-byte file contains. A C string would end at the 00.
    for (char16_t u : desc) low += static_cast<char>(u & 0xFF);
    SmallLog log;
    log.head[2] = low;
    const std::string singleByte = log.good();
    const size_t at = singleByte.find(low);
    const std::string before = singleByte.substr(0, at), after = singleByte.substr(at + low.size());

    std::string utf8 =
        "\xEF\xBB\xBF" + before + "<desc>FC \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80</desc>" + after;
    const auto utf16 = [&](bool big) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        const auto put = [&](char16_t u) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += big ? hi : lo;
            out += big ? lo : hi;
        };
        for (char c : before) put(static_cast<unsigned char>(c));
        for (char16_t u : desc) put(u);
        for (char c : after) put(static_cast<unsigned char>(c));
        return out;
    };
    for (const auto& [bytes, what] :
         {std::pair{singleByte, "single byte"}, std::pair{utf8, "UTF-8"},
          std::pair{utf16(false), "UTF-16 LE"}, std::pair{utf16(true), "UTF-16 BE"}}) {
        const auto r = CheckText(bytes);
        EXPECT_EQ(r.verdict, ChecksumVerdict::Good) << what;
        EXPECT_EQ(r.total, log.total()) << what;
    }

    // Without the mark the UTF-8 bytes are characters of their own.
    EXPECT_EQ(CheckText(utf8.substr(3)).verdict, ChecksumVerdict::Bad);
}

TEST(ChecksumTest, LinesAcrossReadBlocks) {
    // The file is read in 1 MiB blocks: put the block edge inside a line, before a CR LF,
    // between its CR and LF, and after it, within the first point.
    const SmallLog log;
    const std::string body = log.good();
    const size_t eol = body.find("\r\n", body.find("<ele>312.4"));
    for (size_t edge : {eol - 3, eol, eol + 1, eol + 2}) {
        // Pad, line break and edge add up to 1 MiB, so body[edge] is the first byte of the second
        // block. For edge = eol + 1 the first block ends in CR and the second begins with LF. The
        // line of blanks comes before the metadata and feeds nothing.
        const size_t pad = (size_t{1} << 20) - edge - 2;
        const std::string bytes = std::string(pad, ' ') + "\r\n" + body;
        const auto r = CheckText(bytes);
        ASSERT_EQ(r.verdict, ChecksumVerdict::Good) << "edge at " << edge;
        ASSERT_TRUE(r.failedRows.empty()) << "edge at " << edge;
    }
}

// Runs the checks with the line scan of another CPU, then restores the fastest.
class UsingScan {
  public:
    explicit UsingScan(ChecksumScan scan) { SetChecksumScan(scan); }
    // Sets Fastest and not the scan that was active before, so objects of this class are not meant
    // to be nested.
    ~UsingScan() { SetChecksumScan(ChecksumScan::Fastest); }
};
constexpr ChecksumScan kScans[] = {ChecksumScan::Fastest, ChecksumScan::Sse2, ChecksumScan::Plain};

TEST(ChecksumStream, AnyBlockSizeGivesTheFileResult) {
    // Lines split anywhere between blocks, CR and LF apart, a byte-order mark cut in two;
    // with every line scan.
    std::ifstream in(Fixture("checksum-damaged.gpx"), std::ios::binary);
    const std::string damaged{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string lf = damaged, cr = damaged;
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    for (char& c : cr)
        if (c == '\n') c = '\r';
    std::string utf16 = "\xFF\xFE";
    for (char c : SmallLog().good()) utf16 += std::string{c, '\0'};
    const std::string texts[] = {damaged, lf, cr, "\xEF\xBB\xBF" + damaged, utf16, "", "\xEF"};
    for (const std::string& text : texts) {
        // Worked out once per text, before a scan is chosen, so the stream results of all scans
        // and block sizes are held against one file result.
        const ChecksumResult whole = CheckText(text);
        for (ChecksumScan kind : kScans) {
            const UsingScan scan(kind);
            const int scanNo = static_cast<int>(kind);
            for (size_t block : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(65),
                                 size_t(100), size_t(4096), text.size()}) {
                if (block == 0) continue;
                ChecksumStream stream(kOn);
                for (size_t at = 0; at < text.size(); at += block)
                    stream.feed(std::string_view(text).substr(at, block));
                const ChecksumResult r = stream.finish();
                ASSERT_EQ(r.failedRows, whole.failedRows) << block << " scan " << scanNo;
                ASSERT_EQ(r.total, whole.total) << block << " scan " << scanNo;
                ASSERT_EQ(r.verdict, whole.verdict) << block << " scan " << scanNo;
                ASSERT_EQ(r.error, whole.error) << block << " scan " << scanNo;
            }
        }
    }
    EXPECT_FALSE(ChecksumStream({false, 0}).finish().ran);
}

TEST(ChecksumTest, LinesAtEveryPlaceInTheScanWindows) {
    // The bytes are looked at 64 at a time: lines shifted by 0 to 129 bytes put every line
    // end, CR LF pair and marker across each window edge, with every kind of line end.
    const SmallLog log;
    const std::string crlf = log.good();
    std::string lf, mixed;
    for (char c : crlf)
        if (c != '\r') lf += c;
    std::string cr = lf;
    for (char& c : cr)
        if (c == '\n') c = '\r';
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
    size_t count = 0;
    for (char c : lf) mixed += c == '\n' ? std::string(ends[count++ % 5]) : std::string(1, c);
    for (ChecksumScan kind : kScans) {
        const UsingScan scan(kind);
        const int scanNo = static_cast<int>(kind);
        for (const std::string& text : {crlf, lf, cr, mixed}) {
            for (size_t shift = 0; shift < 130; ++shift) {
                // A line before the metadata feeds no chain.
                const std::string bytes = "<?xml " + std::string(shift, 'x') + "?>\r\n" + text;
                // Checks the bytes in memory: 3 scans, 4 texts and 130 shifts make 1560 checks,
                // which would otherwise each write and remove a temporary file.
                const ChecksumResult r = CheckChecksumOfText(bytes, kOn);
                ASSERT_EQ(r.verdict, ChecksumVerdict::Good) << shift << " scan " << scanNo;
                ASSERT_EQ(r.total, log.total()) << shift << " scan " << scanNo;
                ASSERT_TRUE(r.failedRows.empty()) << shift << " scan " << scanNo;
            }
        }
    }
}

#ifndef _WIN32
// A FIFO or a device never ends: the test reads regular files only, and a line that never
// ends is an error once it passes the longest line a log can hold.
TEST(ChecksumTest, OnlyRegularFilesAndBoundedLines) {
    const std::string fifo = (fs::temp_directory_path() / "ts-checksum-fifo").string();
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading waits until someone writes to it, and the devices never report an
    // end, so the kind of file has to be known before reading starts; otherwise this test would
    // hang.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const ChecksumResult r = CheckFileChecksum(path, kOn);
        EXPECT_EQ(r.error, kChecksumErrorText) << path;
        EXPECT_EQ(r.reason, "not a regular file") << path;
    }
    fs::remove(fifo);

    ChecksumOptions bounded = kOn;
    bounded.maxLineBytes = 1u << 20;
    // The line is a little over 3 MiB: beyond the 1 MiB set here, but within the default limit, as
    // the last check shows.
    const std::string longLine = "<gpx>" + std::string(3u << 20, 'x') + "</gpx>\r\n";
    const ChecksumResult r = CheckText(longLine, bounded);
    EXPECT_EQ(r.error, kChecksumErrorText);
    EXPECT_EQ(r.reason, "a line is longer than 1 MB");
    EXPECT_EQ(CheckText(longLine).error, "");
}
#endif

// A log cut inside a point's comment: the digits before the cut are not its checksum.
TEST(ChecksumTest, ACommentCutShortIsNotCompared) {
    const SmallLog log;
    const std::string text = log.good();
    // Leaves out the closing marks, so the cuts below can be counted from the last digit: first
    // one digit short, then with the number whole but the comment's final character missing.
    const std::string comment = "<!-- " + std::to_string(log.chain2());
    const size_t at = text.find(comment);
    EXPECT_TRUE(CheckText(text.substr(0, at + comment.size() - 1)).failedRows.empty());
    EXPECT_TRUE(CheckText(text.substr(0, at + comment.size()) + " --").failedRows.empty());
    // A finished comment on the last line is still compared.
    const std::string wrong = text.substr(0, at) + "<!-- 1 -->";
    EXPECT_EQ(CheckText(wrong).failedRows, std::vector<std::string>{"2"});
}
