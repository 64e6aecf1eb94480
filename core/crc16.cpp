#include "crc16.h"

#if TS_X86_SIMD
#include <immintrin.h>
#endif

#include <array>

namespace ts {
namespace {

constexpr uint32_t kPoly = 0x11021;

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

#if TS_X86_SIMD
// x^k mod P: moves a 64-bit half of the folded register k bits towards the end.
constexpr uint64_t XPowMod(int k) {
    uint32_t r = 1;
    for (int i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= kPoly;
    }
    return r;
}

// floor(x^64 / P), for the Barrett reduction of a 64-bit remainder.
constexpr uint64_t BarrettMu() {
    uint64_t q = 0;
    uint32_t rem = 0;
    for (int i = 64; i >= 0; --i) {
        rem = (rem << 1) | (i == 64 ? 1u : 0u);
        if (rem & 0x10000) {
            rem ^= kPoly;
            q |= uint64_t{1} << i;
        }
    }
    return q;
}
static_assert(BarrettMu() >> 48 == 1);

// The fold distances, as constants so no start pays for working them out.
constexpr uint64_t kX80 = XPowMod(80), kX64 = XPowMod(64), kX128 = XPowMod(128),
                   kX192 = XPowMod(192), kX256 = XPowMod(256), kX320 = XPowMod(320),
                   kX384 = XPowMod(384), kX448 = XPowMod(448), kX512 = XPowMod(512),
                   kX576 = XPowMod(576), kX768 = XPowMod(768), kX832 = XPowMod(832),
                   kX1024 = XPowMod(1024), kX1088 = XPowMod(1088), kMu = BarrettMu();

#define TS_CLMUL __attribute__((target("pclmul,sse4.1")))

// Sixteen bytes as one number, the first byte highest: the bit order of the CRC.
TS_CLMUL inline __m128i LoadReversed(const char* p) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// x moved forward over the distance its constants k were made for, added to next.
TS_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Byte shuffles for the last, partial block: from kShiftMasks + 16 - r a left shift by r
// bytes, from kShiftMasks + 32 - r a right shift by 16 - r bytes.
alignas(16) constexpr uint8_t kShiftMasks[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

TS_CLMUL inline __m128i Mask(size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftMasks + at));
}

// The rest of a text from p, n bytes, after at least sixteen bytes folded into x0.
TS_CLMUL inline uint16_t FinishFold(__m128i x0, const char* p, size_t n) {
    const __m128i k128 = _mm_set_epi64x(kX192, kX128);
    for (; n >= 16; p += 16, n -= 16) x0 = Fold(x0, k128, LoadReversed(p));
    if (n > 0) {
        // x0 moves n bytes up: its top n bytes fold over the last sixteen bytes of the text,
        // whose low n bytes are the ones not yet taken.
        const __m128i shiftUp = Mask(16 - n);
        const __m128i top = _mm_shuffle_epi8(x0, Mask(32 - n));
        const __m128i low =
            _mm_blendv_epi8(_mm_shuffle_epi8(x0, shiftUp), LoadReversed(p + n - 16), shiftUp);
        x0 = Fold(top, k128, low);
    }
    // crc = x0 * x^16 mod P: 128 bits to 80, to 64, then Barrett.
    const __m128i kLow = _mm_set_epi64x(kX64, kX80);
    const __m128i t80 =
        _mm_xor_si128(_mm_clmulepi64_si128(x0, kLow, 0x01), _mm_slli_si128(_mm_move_epi64(x0), 2));
    const __m128i t64 = _mm_xor_si128(_mm_clmulepi64_si128(t80, kLow, 0x11), _mm_move_epi64(t80));
    const __m128i kBarrett = _mm_set_epi64x(kPoly, kMu);
    const __m128i q =
        _mm_srli_si128(_mm_clmulepi64_si128(_mm_srli_si128(t64, 2), kBarrett, 0x00), 6);
    const __m128i r = _mm_xor_si128(t64, _mm_clmulepi64_si128(q, kBarrett, 0x10));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(r));
}

// The start value goes into the first two bytes, as the byte-wise update would put it.
TS_CLMUL inline __m128i StartValue(uint16_t crc) {
    return _mm_slli_si128(_mm_cvtsi32_si128(crc), 14);
}

#define TS_CLMUL_WIDE __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))

// Two blocks of sixteen bytes, each as LoadReversed gives it.
TS_CLMUL_WIDE inline __m256i LoadReversed2(const char* p) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                             15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

TS_CLMUL_WIDE inline __m256i Fold2(__m256i x, __m256i k, __m256i next) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                             _mm256_clmulepi64_epi128(x, k, 0x11)),
                            next);
}

TS_CLMUL_WIDE inline __m256i Distance2(uint64_t high, uint64_t low) {
    return _mm256_set_epi64x(static_cast<long long>(high), static_cast<long long>(low),
                             static_cast<long long>(high), static_cast<long long>(low));
}

#endif  // TS_X86_SIMD

}  // namespace

namespace crc16 {

uint16_t Sliced(uint16_t crc, std::string_view text) {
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

#if TS_X86_SIMD
// The text as one polynomial is folded 64 bytes at a time in four lanes, then 16 at a time,
// into 128 bits that keep its remainder modulo P; a Barrett reduction gives the CRC.
TS_CLMUL uint16_t Folded(uint16_t crc, std::string_view text) {
    size_t n = text.size();
    if (n < 16) return Sliced(crc, text);
    const char* p = text.data();
    __m128i x0 = _mm_xor_si128(LoadReversed(p), StartValue(crc));
    if (n < 64) return FinishFold(x0, p + 16, n - 16);
    const __m128i k512 = _mm_set_epi64x(kX576, kX512);
    __m128i x1 = LoadReversed(p + 16), x2 = LoadReversed(p + 32), x3 = LoadReversed(p + 48);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
        x0 = Fold(x0, k512, LoadReversed(p));
        x1 = Fold(x1, k512, LoadReversed(p + 16));
        x2 = Fold(x2, k512, LoadReversed(p + 32));
        x3 = Fold(x3, k512, LoadReversed(p + 48));
    }
    // The lanes move to the last one side by side rather than one after the other.
    const __m128i zero = _mm_setzero_si128();
    x0 = _mm_xor_si128(_mm_xor_si128(Fold(x0, _mm_set_epi64x(kX448, kX384), x3),
                                     Fold(x1, _mm_set_epi64x(kX320, kX256), zero)),
                       Fold(x2, _mm_set_epi64x(kX192, kX128), zero));
    return FinishFold(x0, p, n);
}

// The same with two blocks in each register: 128 bytes a step.
TS_CLMUL_WIDE uint16_t FoldedWide(uint16_t crc, std::string_view text) {
    size_t n = text.size();
    if (n < 256) return Folded(crc, text);
    const char* p = text.data();
    __m256i y0 = _mm256_xor_si256(LoadReversed2(p), _mm256_zextsi128_si256(StartValue(crc)));
    __m256i y1 = LoadReversed2(p + 32), y2 = LoadReversed2(p + 64), y3 = LoadReversed2(p + 96);
    const __m256i k1024 = Distance2(kX1088, kX1024);
    for (p += 128, n -= 128; n >= 128; p += 128, n -= 128) {
        y0 = Fold2(y0, k1024, LoadReversed2(p));
        y1 = Fold2(y1, k1024, LoadReversed2(p + 32));
        y2 = Fold2(y2, k1024, LoadReversed2(p + 64));
        y3 = Fold2(y3, k1024, LoadReversed2(p + 96));
    }
    if (n >= 64) {
        // Half a step more: the first two registers move over the next 64 bytes.
        const __m256i a = Fold2(y0, k1024, LoadReversed2(p));
        const __m256i b = Fold2(y1, k1024, LoadReversed2(p + 32));
        y0 = y2;
        y1 = y3;
        y2 = a;
        y3 = b;
        p += 64;
        n -= 64;
    }
    const __m256i zero = _mm256_setzero_si256();
    y3 = _mm256_xor_si256(_mm256_xor_si256(Fold2(y0, Distance2(kX832, kX768), y3),
                                           Fold2(y1, Distance2(kX576, kX512), zero)),
                          Fold2(y2, Distance2(kX320, kX256), zero));
    const __m128i x0 = Fold(_mm256_castsi256_si128(y3), _mm_set_epi64x(kX192, kX128),
                            _mm256_extracti128_si256(y3, 1));
    return FinishFold(x0, p, n);
}

bool CanFold() {
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return can;
}

bool CanFoldWide() {
    static const bool can = [] {
        __builtin_cpu_init();
        return CanFold() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    }();
    return can;
}

#else
// Without the vector unit, the table does it all.
uint16_t Folded(uint16_t crc, std::string_view text) { return Sliced(crc, text); }
uint16_t FoldedWide(uint16_t crc, std::string_view text) { return Sliced(crc, text); }
bool CanFold() { return false; }
bool CanFoldWide() { return false; }
#endif  // TS_X86_SIMD

}  // namespace crc16

uint16_t Crc16Step(uint16_t crc, uint8_t b) {
    return static_cast<uint16_t>(kSlices[0][((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

uint16_t Crc16Text(uint16_t crc, std::string_view text) {
    // Below this the table is quicker than setting up the folds and the reduction.
    constexpr size_t kFoldFrom = 128;
    if (text.size() < kFoldFrom) return crc16::Sliced(crc, text);
    static const auto fold = crc16::CanFoldWide() ? crc16::FoldedWide
                             : crc16::CanFold()   ? crc16::Folded
                                                  : crc16::Sliced;
    return fold(crc, text);
}

}  // namespace ts
