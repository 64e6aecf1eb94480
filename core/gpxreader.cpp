#include "gpxreader.h"

#include <algorithm>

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

void GpxReader::continueTrack() {
    headerPass_ = false;
    numberRows_ = false;
}

void GpxReader::readTrackPoint(pugi::xml_node trkpt) {
    pugi::xml_attribute lat = trkpt.first_attribute();
    pugi::xml_attribute lon = lat ? lat.next_attribute() : pugi::xml_attribute();
    if (!lon)
        throw GpxFormatError("track point " + IntToText(pointCounter_) +
                             " has fewer than two attributes (latitude and longitude)");
    beginTrackPoint(lat.value(), lon.value());
    for (pugi::xml_node child = trkpt.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // The usual value: no child nodes, its text (if any) held by the element itself.
        if (!child.first_child()) {
            AddLogValue(child.name(), child.value());
        } else if (hasChildren(child)) {
            for (pugi::xml_node g = child.first_child(); g; g = g.next_sibling()) {
                if (g.type() != pugi::node_element) continue;
                if (!g.first_child())
                    AddLogValue(g.name(), g.value());
                else
                    AddLogValue(g.name(), textValue(g));
            }
        } else {
            AddLogValue(child.name(), child.child_value());
        }
    }
}

void GpxReader::beginTrackPoint(std::string_view lat, std::string_view lon) {
    columnCursor_ = 1;
    table_.addRow();
    if (numberRows_) table_.setCell(0, table_.rowCount() - 1, IntToText(pointCounter_));
    ++pointCounter_;
    if (table_.rowCount() > 2) headerPass_ = false;
    AddLogValue("Lat", lat);
    AddLogValue("Lon", lon);
}

[[gnu::always_inline]] inline void GpxReader::columnStep() {
    ++columnCursor_;
    if (table_.columnCount() < columnCursor_ + 1) table_.setColumnCount(columnCursor_ + 1);
}

void GpxReader::writeValue(int column, std::string_view value, bool compass) {
    const int row = table_.rowCount() - 1;
    const auto separators = [compass](char c) {
        if (compass && c == ',') c = ';';
        return c == '.' ? ',' : c;
    };
    if (needsConversion(value)) {
        scratch_ = toText(value);
        std::transform(scratch_.begin(), scratch_.end(), scratch_.begin(), separators);
        table_.setCell(column, row, scratch_);
        return;
    }
    char* const buf = table_.buffer();
    if (buf && value.data() >= buf && value.data() + value.size() <= buf + table_.bufferSize()) {
        // The reader owns the parsed text: change the separators where it lies.
        char* p = buf + (value.data() - buf);
        std::transform(p, p + value.size(), p, separators);
        table_.setCellInBuffer(column, row, value);
        return;
    }
    // The table keeps its own copy, made with the separators changed on the way.
    if (char* out = table_.setCellSpace(column, row, value.size()))
        std::transform(value.begin(), value.end(), out, separators);
    else
        table_.setCell(column, row, value);
}

[[gnu::always_inline]] inline void GpxReader::write(int column, std::string_view value,
                                                    bool compass) {
    if (table_.buffer())
        writeValue(column, value, compass);
    else
        writeCopy(column, value, compass);
}

[[gnu::always_inline]] inline void GpxReader::writeCopy(int column, std::string_view value,
                                                        bool compass) {
    // The table keeps its own copy, made with the separators changed on the way; a byte that
    // needs converting shows on the way too, and then the converted text replaces the copy.
    char* out =
        nulMark_ ? nullptr : table_.setCellSpace(column, table_.rowCount() - 1, value.size());
    if (!out) return writeValue(column, value, compass);
    unsigned bytes = 0;
    for (const char c : value) {
        bytes |= static_cast<unsigned char>(c);
        *out++ = c == '.' ? ',' : (compass && c == ',') ? ';' : c;
    }
    if (latin1_ && (bytes & 0x80)) writeValue(column, value, compass);
}

void GpxReader::AddLogValue(std::string_view name, std::string_view value) {
    // Only the first point needs the name as text; the others only which kind it is, and a
    // look at its first letter mostly settles that.
    Kind kind = Kind::Plain;
    if (!name.empty()) {
        if (name[0] == 'M' && name == "MotorCurrent")
            kind = Kind::Motor;
        else if (name[0] == 'B' && name == "BL_Temperature")
            kind = Kind::Temperature;
        else if (name[0] == 'C' && name == "Compass")
            kind = Kind::Compass;
    }
    addValue(kind, name, value);
}

void GpxReader::addValue(Kind kind, std::string_view name, std::string_view value) {
    const bool motor = kind == Kind::Motor;
    const bool temp = kind == Kind::Temperature;
    if (motor || temp) {
        if (headerPass_) {
            const int n = CountChar(value, ',');
            for (int i = 1; i <= n; ++i) {
                std::string header(motor ? "M" : "BL");
                header += IntToText(i);
                header += motor ? "_Current" : "_Temp";
                table_.setCell(columnCursor_, 0, header);
                columnStep();
            }
            columnCursor_ -= n;
        }
        // No list of the fields: a value of a million fields would cost 16 MB more.
        ForEachField(value, ',', [this](std::string_view field) {
            write(columnCursor_, field, false);
            ++columnCursor_;
        });
        --columnCursor_;
    } else {
        if (headerPass_) {
            if (needsConversion(name))
                table_.setCell(columnCursor_, 0, toText(name));
            else
                table_.setCellInBuffer(columnCursor_, 0, name);
        }
        write(columnCursor_, value, kind == Kind::Compass);
    }
    columnStep();
}

}  // namespace ts
