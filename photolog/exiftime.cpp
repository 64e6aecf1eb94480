/*
 * Gets a photo's original time from its EXIF tags as a day count. The path is checked first, then
 * the tags are read, one text is chosen and its fixed layout is parsed, with the calendar check
 * left to EncodeDate. A failure before the tags are read gives only a reason; a blank or
 * unreadable time also sets `missing`, so callers can tell the two apart.
 */
#include "exiftime.h"

#include <QFile>
#include <exiv2/exiv2.hpp>

#include "datetimevalue.h"
#include "exiftags.h"
#include "photofiles.h"
#include "textutil.h"

namespace ts {
namespace {

// Trailing NULs and spaces may come in any mix, so both are stripped in one loop before Trim.
std::string_view TrimExif(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
    return Trim(text);
}

// Digits at fixed places: "yyyy:mm:dd hh:mm:ss"; the date may also use "-".
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
    int value = 0;
    // The caller must have checked the length: nothing here stops at the end of `text`.
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int SubSecondMs(std::string_view text) {
    text = TrimExif(text);
    int ms = 0, digits = 0;
    for (const char c : text) {
        // One other character voids the whole fraction, as in "12a", but not the time it belongs
        // to.
        if (c < '0' || c > '9') return 0;
        if (digits < 3) ms = ms * 10 + (c - '0');
        ++digits;
    }
    for (; digits < 3; ++digits) ms *= 10;
    return ms;
}

std::string ExifText(const Exiv2::ExifData& data, const char* key) {
    const auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() ? std::string() : it->toString();
}

}  // namespace

void MuteExiv2Log() {
    // A static local is initialized once, so later calls do not set the level again.
    static const bool muted = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)muted;
}

std::optional<double> ReadExifDateTime(std::string_view dateTime, std::string_view subSeconds) {
    const std::string_view t = TrimExif(dateTime);
    if (t.size() != 19 || t[10] != ' ' || t[13] != ':' || t[16] != ':') return std::nullopt;
    // Both date separators must be the same: "2024:05-01" is refused.
    if (t[4] != t[7] || (t[4] != ':' && t[4] != '-')) return std::nullopt;
    const auto year = Digits(t, 0, 4), month = Digits(t, 5, 2), day = Digits(t, 8, 2);
    const auto h = Digits(t, 11, 2), m = Digits(t, 14, 2), s = Digits(t, 17, 2);
    // Digits takes no sign, so only the upper bounds need a check; a leap second (60) is refused.
    if (!year || !month || !day || !h || !m || !s || *h > 23 || *m > 59 || *s > 59)
        return std::nullopt;
    const auto date = EncodeDate(*year, *month, *day);
    if (!date) return std::nullopt;
    return *date + EncodeTime(*h, *m, *s, SubSecondMs(subSeconds));
}

ExifTime ReadExifTime(const QString& path) {
    MuteExiv2Log();
    ExifTime out;
    // Looked at before it is opened: opening a device may already do something.
    out.reason = PhotoFileProblem(path);
    if (!out.reason.empty()) return out;
    Exiv2::ExifData data;
    out.reason = ReadExifTags(QFile::encodeName(path).toStdString(), data);
    if (!out.reason.empty()) return out;
    std::string dateTime = ExifText(data, "Exif.Photo.DateTimeOriginal");
    // An absent tag and an empty one look alike here, and both lead to the second tag.
    if (dateTime.empty()) dateTime = ExifText(data, "Exif.Image.DateTimeOriginal");
    const std::string subSeconds = ExifText(data, "Exif.Photo.SubSecTimeOriginal");
    const std::string_view trimmed = TrimExif(dateTime);
    // "0000:00:00 00:00:00" consists of these characters alone, so it counts as no time rather
    // than as a malformed one.
    if (trimmed.empty() || trimmed.find_first_not_of("0: -") == std::string_view::npos) {
        out.reason = "no EXIF original time";
        out.missing = true;
        return out;
    }
    out.value = ReadExifDateTime(dateTime, subSeconds);
    out.missing = !out.value;
    if (!out.value)
        out.reason = "EXIF original time \"" + std::string(trimmed) + "\" is not a date and time";
    return out;
}

}  // namespace ts
