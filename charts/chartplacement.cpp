#include "chartplacement.h"

namespace ts {

ScreenRect NewChartPlacement(int n, const std::vector<ScreenRect>& screens, int designedLeft) {
    if (screens.empty()) return {};
    ScreenRect r;
    if (screens.size() < 2) {
        const ScreenRect& p = screens[0];
        r.width = p.width / 4;
        r.height = (p.height / 2) / 3;
        r.left = (n % 4) * r.width;
        r.top = p.height / 2 + (n % 3) * r.height - 35;
        return r;
    }
    const ScreenRect& m0 = screens[0];
    const ScreenRect& m1 = screens[1];
    r.width = m1.width / 4;
    r.height = m1.height / 3;
    r.left = (m0.left < m1.left ? m0.width : designedLeft - m0.width) + (n % 4) * r.width;
    r.top = m1.top + (n % 3) * r.height;
    return r;
}

}  // namespace ts
