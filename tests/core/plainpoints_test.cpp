#include "plainpoints.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "gpxreader.h"
#include "logtable.h"
#include "trackscanner.h"

namespace ts {
namespace {

using Cells = std::vector<std::vector<std::string>>;

Cells cellsOf(const LogTable& t) {
    Cells cells(static_cast<size_t>(t.rowCount()));
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c) cells[r].emplace_back(t.cell(c, r));
    return cells;
}

// What the XML parser's tree gives for a piece; nothing when the piece is left to the whole
// load.
std::optional<Cells> parsed(std::string text) {
    LogTable table;
    GpxReader reader(table, false);
    if (!PieceIsPlain(text) || !PieceEndsInTag(text)) return std::nullopt;
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(text.data(), text.size(), kGpxParseOptions | pugi::parse_fragment,
                                 pugi::encoding_utf8))
        return std::nullopt;
    try {
        for (pugi::xml_node p = doc.child("trkpt"); p; p = p.next_sibling("trkpt"))
            reader.readTrackPoint(p);
    } catch (const GpxFormatError&) {
        return std::nullopt;
    }
    return cellsOf(table);
}

std::optional<Cells> read(std::string text) {
    LogTable table;
    GpxReader reader(table, false);
    if (!ReadTrackPiece(text.data(), text.size(), reader)) return std::nullopt;
    return cellsOf(table);
}

constexpr const char* kPoint =
    "<trkpt lat=\"48.1\" lon=\"11.5\">\n\t<ele>519.52</ele>\n\t<time>2026-05-14T10:00:00Z</time>\n"
    "\t<extensions>\n\t\t<Compass>96,92</Compass>\n\t\t<MotorCurrent>1,2,3</MotorCurrent>\n"
    "\t\t<Gas>0</Gas>\n\t</extensions>\n</trkpt>\n<!-- 254 -->\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Every piece reads as the parser's tree reads it, whether the plain reading takes it, stops
// part way and leaves the rest to the parser, or leaves it all.
TEST(PlainPoints, ReadAsTheParserReads) {
    const std::string point = kPoint;
    const std::vector<std::string> pieces = {
        point + point,
        replaced(point, "519.52", "  "),                            // blank text is no text
        replaced(point, "519.52", " 5 "),                           // spaces kept
        replaced(point, "519.52", "5\r\n6"),                        // the parser changes CR LF
        replaced(point, "519.52", "\r\n"),                          // blank with CR
        replaced(point, "<ele>519.52</ele>", "<ele/>"),             // empty element
        replaced(point, "<ele>519.52</ele>", "<ele></ele>"),        //
        replaced(point, "519.52", "<!--c-->5"),                     // comments in a value
        replaced(point, "519.52", "5<!--c-->"),                     //
        replaced(point, "519.52", "<!--c-->"),                      //
        replaced(point, "<extensions>", "<extensions><!--c-->"),    // ... before values
        replaced(point, "<Gas>0</Gas>", "<Gas>0</Gas><!-- c -->"),  // ... between values
        replaced(point, "\t<ele>", "<!-- a -- b -->\t<ele>"),       // ... between elements
        replaced(point, "<ele>", "x<ele>"),                         // text beside elements
        replaced(point, "</extensions>", "x</extensions>"),         //
        replaced(point, "<Gas>0</Gas>", "<Gas><a>1</a></Gas>"),     // deeper than values
        replaced(point, "<Gas>0</Gas>", "<Gas/>"),                  //
        replaced(point, "<ele>", "<ele unit=\"m\">"),               // attributes of a value
        replaced(point, "519.52", "1&amp;2"),                       // entities stay as written
        replaced(point, "519.52", "<![CDATA[7]]>"),                 //
        replaced(point, "</ele>", "</ele >"),                       // end tag with a space
        replaced(point, "</ele>", "</el>"),                         // not well formed
        replaced(point, "</ele>", "</elex>"),                       //
        replaced(point, "<ele>", "<\xC3\xA9le>"),                   // a name beyond ASCII
        replaced(point, "<ele>519.52</ele>", "<1a>5</1a>"),         // not a name
        replaced(point, "lat=\"48.1\"", "lat = '48.1'"),            // quotes and spaces
        replaced(point, "lat=\"48.1\"", "lat=\"48\t1\""),           // the parser changes tabs
        replaced(point, "lat=\"48.1\"", "lat=\"4&amp;8\""),         //
        replaced(point, "lat=\"48.1\"", "lat=\"48.1\" x=\"1\""),    // three attributes
        replaced(point, "lat=\"48.1\" ", ""),                       // one: the reader rejects it
        replaced(point, "lat=\"48.1\" ", "lat=\"48.1\""),           // no space between them
        replaced(point, "<trkpt ", "<trkptx "),                     // another element
        replaced(point, "</trkpt>", "</trkpt >"),                   //
        point + "junk" + point,                                     // text between points
        point + "<!-- open" + point,                                // an unclosed comment
        point + replaced(point, "519.52", "5\r6") + point,          // stops in the middle
        replaced(point, "519.52",
                 std::string("5\0"
                             "6",
                             3)),  // the parser stops at a NUL
        replaced(point, "48.1", std::string("4\0", 2)),
        replaced(point, "254", std::string("2\0", 2)),
        point + "<?pi?>" + point,  // not in a whole document
        point + "<!DOCTYPE x>" + point,
    };
    for (const std::string& piece : pieces) {
        EXPECT_EQ(read(piece), parsed(piece)) << piece;
        // After a point whose markup is read again, and before one.
        EXPECT_EQ(read(point + piece), parsed(point + piece)) << piece;
        EXPECT_EQ(read(piece + point + point), parsed(piece + point + point)) << piece;
    }
}

// A point of more values than the reader keeps is read twice, the second time straight into
// the table: it still reads as the parser reads it, whole, stopped by a fault at its end, and
// beside points whose markup is read again.
TEST(PlainPoints, WidePointsReadAsTheParserReads) {
    std::string values;
    for (int i = 0; i < 70000; ++i)
        values += "<v" + std::to_string(i % 5) + ">" + std::to_string(i) + "</v" +
                  std::to_string(i % 5) + ">";
    const std::string point = kPoint;
    const std::string wide = replaced(point, "<Gas>0</Gas>", values + "<Gas>0</Gas>");
    const std::vector<std::string> pieces = {
        wide,
        wide + wide + point,
        point + wide + point + point,
        replaced(wide, "<Gas>0</Gas>", "<Gas>0<![CDATA[7]]></Gas>"),  // left to the parser
        point + replaced(wide, "</extensions>", "x</extensions>") + point,
    };
    for (const std::string& piece : pieces) {
        const auto plain = read(piece);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain, parsed(piece));
    }
    LogTable table;
    GpxReader reader(table, false);
    EXPECT_EQ(ReadPlainPoints(wide + point, reader), wide.size() + point.size());
    EXPECT_EQ(table.cell(70008, 1), "69999");
    EXPECT_EQ(table.cell(70008, 0), "v4");
}

// A logger's points are read without the parser, or the load would not gain by it.
TEST(PlainPoints, ReadsALoggersPointsWhole) {
    std::ifstream in(std::string(TS_SAMPLES) + "/demo-flight.gpx", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t begin = text.find('>', text.find("<trkseg")) + 1;
    const size_t end = text.rfind("</trkpt>") + 8;
    const std::string_view track(text.data() + begin, end - begin);
    LogTable table;
    GpxReader reader(table, false);
    EXPECT_EQ(ReadPlainPoints(track, reader), track.size());
    EXPECT_EQ(table.rowCount(), 3001);
    std::string copy(track);
    EXPECT_EQ(read(copy), parsed(copy));
}

}  // namespace
}  // namespace ts
