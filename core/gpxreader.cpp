#include "gpxreader.h"

#include <algorithm>

#include "logloader.h"
#include "numbertext.h"
#include "textencoding.h"
#include "textutil.h"

namespace ts {

namespace {
constexpr std::string_view kNoFirmware = kNoFirmwareText;
constexpr std::string_view kNoInformation = "No additional information found in file.";
constexpr std::string_view kNulSymbol = "\xE2\x90\x80";  // U+2400, the visible NUL

bool hasHighBytes(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
}  // namespace

void PointPlacements::add(const PointPlacements& later, int rowOffset) {
    if (later.lacking && !lacking) firstLacking = later.firstLacking + rowOffset;
    lacking += later.lacking;
    if (later.extra && !extra) firstExtra = later.firstExtra + rowOffset;
    extra += later.extra;
}

namespace {

// One line for a count of points: the point itself when it is one, else the count and the first.
std::string PointsLine(int count, int first, const char* one, const char* many) {
    if (count == 1) return "Point " + IntToText(first) + one;
    return IntToText(count) + many + IntToText(first) + ").";
}

}  // namespace

std::vector<std::string> PlacementWarnings(const PointPlacements& p) {
    std::vector<std::string> lines;
    if (p.lacking > 0)
        lines.push_back(PointsLine(p.lacking, p.firstLacking,
                                   " lacks elements of the first point; its values were placed "
                                   "by name.",
                                   " points lack elements of the first point; their values were "
                                   "placed by name (the first is point "));
    if (p.extra > 0)
        lines.push_back(PointsLine(p.extra, p.firstExtra,
                                   " has elements the first point lacks; they were placed in "
                                   "columns added after the others.",
                                   " points have elements the first point lacks; they were "
                                   "placed in columns added after the others (the first is "
                                   "point "));
    return lines;
}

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

void GpxReader::continueTrack(const Layout& layout) {
    headerPass_ = false;
    numberRows_ = false;
    layout_ = &layout;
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
    closePoint();
    columnCursor_ = 1;
    table_.addRow();
    if (numberRows_) table_.setCell(0, table_.rowCount() - 1, IntToText(pointCounter_));
    ++pointCounter_;
    if (table_.rowCount() > 2) headerPass_ = false;
    // The first point is what the others are compared with.
    pointOpen_ = !headerPass_;
    pointRow_ = table_.rowCount() - 1;
    slot_ = 0;
    lacking_ = extra_ = false;
    AddLogValue("Lat", lat);
    AddLogValue("Lon", lon);
}

void GpxReader::closePoint() {
    if (!pointOpen_) return;
    pointOpen_ = false;
    const Layout& l = *layout_;
    if (slot_ >= 0) {
        lacking_ = lacking_ || slot_ < l.firstSlots;
    } else {
        for (int i = 0; i < l.firstSlots && !lacking_; ++i)
            lacking_ = usedBy_[static_cast<size_t>(i)] != pointCounter_;
    }
    const int row = pointRow_;
    if (lacking_ && placements_.lacking++ == 0) placements_.firstLacking = row;
    if (extra_ && placements_.extra++ == 0) placements_.firstExtra = row;
}

PointPlacements GpxReader::placements() {
    closePoint();
    return placements_;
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

GpxReader::Kind GpxReader::kindOf(std::string_view name) {
    // A look at the first letter mostly settles it.
    if (!name.empty()) {
        if (name[0] == 'M' && name == "MotorCurrent") return Kind::Motor;
        if (name[0] == 'B' && name == "BL_Temperature") return Kind::Temperature;
        if (name[0] == 'C' && name == "Compass") return Kind::Compass;
    }
    return Kind::Plain;
}

void GpxReader::AddLogValue(std::string_view name, std::string_view value) {
    if (headerPass_) return addHeaderValue(kindOf(name), name, value);
    // The usual point: the names of the first, in its order, so each value fills its column.
    if (slot_ >= 0 && slot_ < layout_->firstSlots) {
        const Layout::Slot& s = layout_->slots[static_cast<size_t>(slot_)];
        if (s.name == name) {
            if (s.kind == Kind::Plain || s.kind == Kind::Compass) {
                write(s.column, value, s.kind == Kind::Compass);
                ++slot_;
                return;
            }
            if (CountChar(value, ',') == s.width) {
                // No list of the fields: a value of a million fields would cost 16 MB more.
                int column = s.column;
                ForEachField(value, ',', [this, &column](std::string_view field) {
                    write(column++, field, false);
                });
                ++slot_;
                return;
            }
        }
    }
    placeByName();
    addByName(name, value);
}

void GpxReader::addHeaderValue(Kind kind, std::string_view name, std::string_view value) {
    Layout::Slot slot{std::string(name), kind, columnCursor_, 1, {}};
    if (kind == Kind::Motor || kind == Kind::Temperature) {
        const int n = CountChar(value, ',');
        slot.width = n;
        for (int i = 1; i <= n; ++i) {
            std::string header(kind == Kind::Motor ? "M" : "BL");
            header += IntToText(i);
            header += kind == Kind::Motor ? "_Current" : "_Temp";
            table_.setCell(columnCursor_, 0, header);
            columnStep();
        }
        columnCursor_ -= n;
        ForEachField(value, ',', [this](std::string_view field) {
            write(columnCursor_, field, false);
            ++columnCursor_;
        });
        --columnCursor_;
    } else {
        if (needsConversion(name))
            table_.setCell(columnCursor_, 0, toText(name));
        else
            table_.setCellInBuffer(columnCursor_, 0, name);
        write(columnCursor_, value, kind == Kind::Compass);
    }
    columnStep();
    own_.byName[slot.name].push_back(static_cast<int>(own_.slots.size()));
    own_.slots.push_back(std::move(slot));
    own_.firstSlots = static_cast<int>(own_.slots.size());
    own_.nextColumn = columnCursor_;
}

void GpxReader::placeByName() {
    if (slot_ < 0) return;
    if (usedBy_.size() < layout_->slots.size()) usedBy_.resize(layout_->slots.size(), 0);
    // The values so far filled the first point's slots before this one.
    std::fill(usedBy_.begin(), usedBy_.begin() + slot_, pointCounter_);
    slot_ = -1;
}

int GpxReader::addColumn(std::string_view header) {
    if (layout_ != &own_) {
        needsColumns_ = true;
        return -1;
    }
    const int column = own_.nextColumn++;
    // One empty column after the last, as the first point leaves it.
    if (table_.columnCount() < column + 2) table_.setColumnCount(column + 2);
    if (needsConversion(header))
        table_.setCell(column, 0, toText(header));
    else
        table_.setCell(column, 0, header);
    return column;
}

void GpxReader::addByName(std::string_view name, std::string_view value) {
    int index = -1;
    if (const auto it = layout_->byName.find(name); it != layout_->byName.end()) {
        for (const int s : it->second)
            if (usedBy_[static_cast<size_t>(s)] != pointCounter_) {
                index = s;
                break;
            }
    }
    const Kind kind = index >= 0 ? layout_->slots[static_cast<size_t>(index)].kind : kindOf(name);
    const bool fields = kind == Kind::Motor || kind == Kind::Temperature;
    if (index < 0) {
        // An element the first point has no column for (or fewer of): columns of its own.
        const int column = fields ? own_.nextColumn : addColumn(name);
        if (column < 0 || layout_ != &own_) {
            needsColumns_ = true;
            return;
        }
        index = static_cast<int>(own_.slots.size());
        own_.byName[std::string(name)].push_back(index);
        own_.slots.push_back({std::string(name), kind, column, fields ? 0 : 1, {}});
        usedBy_.resize(own_.slots.size(), 0);
    }
    usedBy_[static_cast<size_t>(index)] = pointCounter_;
    extra_ = extra_ || index >= layout_->firstSlots;
    if (!fields) {
        write(layout_->slots[static_cast<size_t>(index)].column, value, kind == Kind::Compass);
        return;
    }
    int field = 0;
    ForEachField(value, ',', [&](std::string_view text) {
        const Layout::Slot& s = layout_->slots[static_cast<size_t>(index)];
        int column = -1;
        if (field < s.width) {
            column = s.column + field;
        } else if (static_cast<size_t>(field - s.width) < s.more.size()) {
            column = s.more[static_cast<size_t>(field - s.width)];
        } else {
            std::string header(kind == Kind::Motor ? "M" : "BL");
            header += IntToText(field + 1);
            header += kind == Kind::Motor ? "_Current" : "_Temp";
            column = addColumn(header);
            if (column >= 0) own_.slots[static_cast<size_t>(index)].more.push_back(column);
        }
        if (field >= s.width) extra_ = true;
        ++field;
        if (column >= 0) write(column, text, false);
    });
    if (index < layout_->firstSlots && field < layout_->slots[static_cast<size_t>(index)].width)
        lacking_ = true;
}

}  // namespace ts
