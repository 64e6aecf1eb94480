/*
 * One switch picks a fixed shade per verdict and theme; the overall colour goes through it too,
 * with everything below Warn replaced by Pass first.
 */
#include "verdictcolours.h"

namespace ts {

std::optional<Rgb> VerdictRgb(CheckVerdict verdict, bool dark) {
    switch (verdict) {
        case CheckVerdict::Pass:
            return dark ? 0x3fb950 : 0x1a7f37;
        case CheckVerdict::Warn:
            return dark ? 0xe3b341 : 0x9a6700;
        case CheckVerdict::Fail:
            return dark ? 0xff6b61 : 0xc00000;
        case CheckVerdict::Info:
            return dark ? 0x58a6ff : 0x0969da;
        case CheckVerdict::None:
            break;
    }
    return std::nullopt;
}

Rgb OverallVerdictRgb(CheckVerdict worst, bool dark) {
    // The dereference relies on None ordering below Warn: it then becomes Pass, which has a
    // colour, so the optional is not empty.
    return *VerdictRgb(worst >= CheckVerdict::Warn ? worst : CheckVerdict::Pass, dark);
}

}  // namespace ts
