// Both KML writers with values and names of any bytes: the track file and the photo log must
// parse as XML 1.0 (well-formed UTF-8, only allowed characters) and hold no element that a
// value smuggled in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "../support/maketable.h"
#include "fuzzsupport.h"
#include "photologwriter.h"
#include "trackkmlwriter.h"

namespace {

// Aborting is what makes the fuzzer record the input as a failure. The text goes out through %s,
// so a zero byte in it cuts the printout short.
[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
    std::abort();
}

// Valid UTF-8 with only the characters XML 1.0 allows; pugixml does not check this itself.
bool IsXmlText(std::string_view s) {
    // The loop header doesn't advance i: each accepted character moves it on by its own length, 1
    // for ASCII and n otherwise.
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        // The lead byte gives the length. Continuation bytes (0x80 to 0xBF) and the leads 0xC0 and
        // 0xC1, which could only start overlong forms, get 0 and are refused.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // The length test must come before the inner loop, which reads up to s[i + n - 1].
        if (n == 0 || c > 0xF4 || i + n > s.size()) return false;
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for n of 2, 3 or 4. E2
        // 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
        uint32_t cp = c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = cp << 6 | (b & 0x3F);
        }
        // Smallest code point that needs n bytes, indexed by n. E0 80 80 decodes to 0, below
        // 0x800, so it is refused as overlong.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
            cp == 0xFFFF)
            return false;
        i += n;
    }
    return true;
}

void Check(const std::string& kml, const std::set<std::string>& elements) {
    if (!IsXmlText(kml)) fail("not XML 1.0 text", kml);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(kml.data(), kml.size());
    if (!parsed) fail(parsed.description(), kml);
    // A local struct cannot use the function's variables, so both pointers must be set before
    // traverse runs.
    struct Walker : pugi::xml_tree_walker {
        const std::set<std::string>* allowed;
        const std::string* text;
        bool for_each(pugi::xml_node& node) override {
            // Names are compared with their prefix as written, so "gx:Track" has to be listed in
            // that form. Text and other node types pass unchecked.
            if (node.type() == pugi::node_element && !allowed->count(node.name()))
                fail("an element a value made", *text);
            return true;
        }
    } walker;
    walker.allowed = &elements;
    walker.text = &kml;
    doc.traverse(walker);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Line 1: the log's file name; the rest: rows of time, lat, lon, Altimeter, Compass, ele_raw.
    const ts::LogTable cells =
        ts::fuzz::TableFromBytes({reinterpret_cast<const char*>(data), size});
    std::vector<std::vector<std::string>> rows;
    // Row 0 is left out because its first cell serves as the log's name.
    for (int r = 1; r < cells.rowCount(); ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < 6; ++c) row.emplace_back(cells.cell(c, r));
    }
    const ts::LogTable table =
        ts::test::makeTable({"time", "lat", "lon", "Altimeter", "Compass", "ele_raw"}, rows);
    const std::string logName(cells.rowCount() > 0 ? cells.cell(0, 0) : "");

    // Both altitude settings run on the same table, so each input tests both paths.
    for (const bool raw : {false, true}) {
        ts::TrackKmlOptions options;
        options.rawGpsAltitude = raw;
        std::string kml;
        ts::WriteTrackKml(table, "/logs/" + logName, options,
                          [&](std::string_view s) { kml += s; });
        // An element newly written by the track writer must be added here, or inputs that produce
        // it abort.
        Check(kml, {"kml",         "Document",  "name",         "Snippet",
                    "Style",       "LineStyle", "color",        "width",
                    "PolyStyle",   "Icon",      "href",         "BalloonStyle",
                    "displayMode", "Placemark", "styleUrl",     "gx:balloonVisibility",
                    "gx:Track",    "extrude",   "altitudeMode", "when",
                    "gx:coord",    "gx:angles"});
    }

    std::vector<ts::PhotoLogData> photos;
    for (int r = 1; r < table.rowCount(); ++r) {
        ts::PhotoLogData p;
        p.time = table.cell(1, r);
        p.latitude = table.cell(2, r);
        p.longitude = table.cell(3, r);
        // Cell text becomes part of the file name, so arbitrary bytes reach that field too.
        p.fileName = std::string(table.cell(5, r)) + ".JPG";
        photos.push_back(std::move(p));
    }
    Check(ts::KmlPhotoLogText(photos),
          {"kml",          "Document",    "name",       "Style",     "LineStyle",
           "color",        "width",       "PolyStyle",  "Icon",      "href",
           "BalloonStyle", "displayMode", "LabelStyle", "scale",     "StyleMap",
           "Pair",         "key",         "styleUrl",   "Placemark", "gx:balloonVisibility",
           "when",         "Point",       "coordinates"});
    return 0;
}
