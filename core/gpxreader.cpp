#include "gpxreader.h"

#include <algorithm>
#include <cstring>

#include "textencoding.h"
#include "textutil.h"

namespace ts {

namespace {
constexpr std::string_view kNoFirmware = "no hardware / firmware info";
constexpr std::string_view kNoInformation = "No additional information found in file.";
constexpr std::string_view kNulSymbol = "\xE2\x90\x80";  // U+2400, the visible NUL

bool hasHighBytes(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
}  // namespace

GpxReader::GpxReader(LogTable& table, bool latin1, char nulMark)
    : table_(table), latin1_(latin1), nulMark_(nulMark) {
    firmware_ = kNoFirmware;
}

bool GpxReader::hasChildren(pugi::xml_node node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

std::string_view GpxReader::textValue(pugi::xml_node node) {
    if (hasChildren(node)) return {};
    return node.child_value();
}

bool GpxReader::needsConversion(std::string_view s) const {
    return (latin1_ && hasHighBytes(s)) || (nulMark_ && s.find(nulMark_) != std::string_view::npos);
}

std::string GpxReader::toText(std::string_view s) const {
    if (!needsConversion(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        if (nulMark_ && c == nulMark_)
            out += kNulSymbol;
        else if (latin1_)
            AppendUtf8(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

void GpxReader::readMetadata(pugi::xml_node root) {
    firmware_ = kNoFirmware;
    information_.clear();
    if (pugi::xml_node meta = root.child("metadata")) {
        for (pugi::xml_node child = meta.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = child.name();
            if (name == "desc") {
                firmware_ = toText(textValue(child));
            } else if (name == "extensions") {
                for (pugi::xml_node e = child.first_child(); e; e = e.next_sibling()) {
                    if (e.type() != pugi::node_element) continue;
                    if (hasChildren(e)) {
                        information_.emplace_back();
                        information_.push_back(toText(e.name()) + ":");
                        for (pugi::xml_node g = e.first_child(); g; g = g.next_sibling())
                            if (g.type() == pugi::node_element)
                                information_.push_back(toText(g.name()) + ": " +
                                                       toText(textValue(g)));
                    } else {
                        information_.push_back(toText(e.name()) + ": " + toText(textValue(e)));
                    }
                }
            }
        }
    }
    if (information_.empty()) information_.emplace_back(kNoInformation);
}

void GpxReader::readTrackPoint(pugi::xml_node trkpt) {
    pugi::xml_attribute lat = trkpt.first_attribute();
    pugi::xml_attribute lon = lat ? lat.next_attribute() : pugi::xml_attribute();
    if (!lon)
        throw GpxFormatError("track point " + IntToText(pointCounter_) +
                             " has fewer than two attributes (latitude and longitude)");

    columnCursor_ = 1;
    table_.addRow();
    table_.setCell(0, table_.rowCount() - 1, IntToText(pointCounter_));
    ++pointCounter_;
    if (table_.rowCount() > 2) {
        headerPass_ = false;
        table_.setFixedRows(1);
    }
    AddLogValue("Lat", lat.value());
    AddLogValue("Lon", lon.value());
    for (pugi::xml_node child = trkpt.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (hasChildren(child)) {
            for (pugi::xml_node g = child.first_child(); g; g = g.next_sibling())
                if (g.type() == pugi::node_element) AddLogValue(g.name(), textValue(g));
        } else {
            AddLogValue(child.name(), textValue(child));
        }
    }
}

void GpxReader::columnStep() {
    ++columnCursor_;
    if (table_.columnCount() < columnCursor_ + 1) {
        table_.setColumnCount(columnCursor_ + 1);
        table_.setColumnWidth(columnCursor_, LogTable::kGrownWidth);
    }
}

void GpxReader::writeValue(int column, std::string_view value, bool compass) {
    const int row = table_.rowCount() - 1;
    char* const buf = table_.buffer();
    const bool inBuffer =
        buf && value.data() >= buf && value.data() + value.size() <= buf + table_.bufferSize();
    if (inBuffer && !needsConversion(value)) {
        // The reader owns the parsed text: change the separators where it lies.
        char* p = buf + (value.data() - buf);
        for (size_t i = 0; i < value.size(); ++i) {
            if (compass && p[i] == ',') p[i] = ';';
            if (p[i] == '.') p[i] = ',';
        }
        table_.setCellInBuffer(column, row, value);
        return;
    }
    scratch_ = toText(value);
    for (char& c : scratch_) {
        if (compass && c == ',') c = ';';
        if (c == '.') c = ',';
    }
    table_.setCell(column, row, scratch_);
}

void GpxReader::AddLogValue(std::string_view name, std::string_view value) {
    const bool motor = name == "MotorCurrent";
    const bool temp = !motor && name == "BL_Temperature";
    if (headerPass_) {
        if (motor || temp) {
            const int n = CountChar(value, ',');
            for (int i = 1; i <= n; ++i) {
                std::string header(motor ? "M" : "BL");
                header += IntToText(i);
                header += motor ? "_Current" : "_Temp";
                table_.setCell(columnCursor_, 0, header);
                columnStep();
            }
            columnCursor_ -= n;
        } else if (needsConversion(name)) {
            table_.setCell(columnCursor_, 0, toText(name));
        } else {
            table_.setCellInBuffer(columnCursor_, 0, name);
        }
    }
    if (motor || temp) {
        // Fields 1 to n in one pass (GetField of each would start from the front each time).
        // A field's "." becomes "," only once the comma after it is found, so the search
        // never sees a separator that a write made.
        const int n = CountChar(value, ',');
        size_t start = 0;
        for (int i = 1; i <= n; ++i) {
            const size_t comma = std::min(value.find(',', start), value.size());
            writeValue(columnCursor_, value.substr(start, comma - start), false);
            ++columnCursor_;
            start = comma + 1;
        }
        --columnCursor_;
    } else {
        writeValue(columnCursor_, value, name == "Compass");
    }
    columnStep();
}

}  // namespace ts
