#pragma once
// Tiny real JPEG files (one grey pixel) carrying the camera's original time in an EXIF block,
// built byte by byte: little-endian TIFF, IFD0 pointing to the Exif IFD with
// DateTimeOriginal (0x9003) and, when given, SubSecTimeOriginal (0x9291).
#include <string>
#include <string_view>

namespace ts::test {

inline std::string TinyJpeg() {
    static const char kBytes[] =
        "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB"
        "\x00\x43\x00\x10\x0B\x0C\x0E\x0C\x0A\x10\x0E\x0D\x0E\x12\x11\x10\x13\x18\x28\x1A\x18\x16"
        "\x16\x18\x31\x23\x25\x1D\x28\x3A\x33\x3D\x3C\x39\x33\x38\x37\x40\x48\x5C\x4E\x40\x44\x57"
        "\x45\x37\x38\x50\x6D\x51\x57\x5F\x62\x67\x68\x67\x3E\x4D\x71\x79\x70\x64\x78\x5C\x65\x67"
        "\x63\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00\xFF\xC4\x00\x14\x00\x01\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\xFF\xC4\x00\x14\x10\x01\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xDA\x00\x08\x01\x01\x00\x00"
        "\x3F\x00\x1F\xFF\xD9";
    return std::string(kBytes, sizeof kBytes - 1);
}

namespace exifbytes {
inline void Put16(std::string& s, size_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& s, size_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16 & 0xFFFF);
}
// One ASCII entry; values of up to 4 bytes stand in the entry itself.
inline void AsciiEntry(std::string& ifd, std::string& data, unsigned tag, std::string_view text,
                       size_t dataOffset) {
    std::string value(text);
    value += '\0';
    Put16(ifd, tag);
    Put16(ifd, 2);
    Put32(ifd, value.size());
    if (value.size() <= 4) {
        value.resize(4, '\0');
        ifd += value;
    } else {
        Put32(ifd, dataOffset + data.size());
        data += value;
        if (data.size() % 2) data += '\0';
    }
}
}  // namespace exifbytes

// The APP1 segment with the given DateTimeOriginal text (and SubSecTimeOriginal if any).
inline std::string ExifSegment(std::string_view dateTime, std::string_view subSeconds = {}) {
    using namespace exifbytes;
    const size_t exifIfd = 8 + 2 + 12 + 4;
    const size_t entries = subSeconds.empty() ? 1 : 2;
    const size_t dataOffset = exifIfd + 2 + 12 * entries + 4;
    std::string tiff("II\x2A\x00", 4);
    Put32(tiff, 8);
    Put16(tiff, 1);  // IFD0: the Exif IFD pointer only
    Put16(tiff, 0x8769);
    Put16(tiff, 4);
    Put32(tiff, 1);
    Put32(tiff, exifIfd);
    Put32(tiff, 0);
    std::string data;
    Put16(tiff, entries);
    AsciiEntry(tiff, data, 0x9003, dateTime, dataOffset);
    if (!subSeconds.empty()) AsciiEntry(tiff, data, 0x9291, subSeconds, dataOffset);
    Put32(tiff, 0);
    tiff += data;
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>((body.size() + 2) >> 8);
    segment += static_cast<char>((body.size() + 2) & 0xFF);
    return segment + body;
}

// The tiny JPEG with an EXIF block right after its start marker; no EXIF when `dateTime` is
// empty.
inline std::string ExifJpeg(std::string_view dateTime, std::string_view subSeconds = {}) {
    std::string jpeg = TinyJpeg();
    if (!dateTime.empty()) jpeg.insert(2, ExifSegment(dateTime, subSeconds));
    return jpeg;
}

}  // namespace ts::test
