#include "crc16.h"

#include <array>

namespace ts {
namespace {

// Slice k holds the CRC of one byte followed by k zero bytes, so sixteen bytes
// fold into the register with sixteen independent look-ups (8 KB of tables, in L1).
constexpr int kSliceCount = 16;
using Slices = std::array<std::array<uint16_t, 256>, kSliceCount>;

constexpr Slices MakeSlices() {
    Slices t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
        t[0][i] = c;
    }
    for (int k = 1; k < kSliceCount; ++k)
        for (int i = 0; i < 256; ++i) {
            const uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<uint16_t>(t[0][prev >> 8] ^ (prev << 8));
        }
    return t;
}

constexpr Slices kSlices = MakeSlices();
static_assert(kSlices[0][1] == 0x1021 && kSlices[0][2] == 0x2042 && kSlices[0][3] == 0x3063);

}  // namespace

uint16_t Crc16Step(uint16_t crc, uint8_t b) {
    return static_cast<uint16_t>(kSlices[0][((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

uint16_t Crc16Text(uint16_t crc, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    const auto& t = kSlices;
    uint32_t c = crc;
    while (n >= 16) {
        c = t[15][p[0] ^ (c >> 8)] ^ t[14][p[1] ^ (c & 0xFF)] ^ t[13][p[2]] ^ t[12][p[3]] ^
            t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^
            t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
        p += 16;
        n -= 16;
    }
    if (n >= 8) {
        c = t[7][p[0] ^ (c >> 8)] ^ t[6][p[1] ^ (c & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) c = (t[0][((c >> 8) ^ *p++) & 0xFF] ^ (c << 8)) & 0xFFFF;
    return static_cast<uint16_t>(c);
}

}  // namespace ts
