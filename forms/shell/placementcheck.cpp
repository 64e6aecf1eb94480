#include "placementcheck.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace ts {

namespace {
// The rows below the top edge that must be on the screen too: enough to grab the window.
constexpr qint64 kTitleStrip = 20;
}  // namespace

bool PlacementFits(const QRect& geometry, const QList<QRect>& screens) {
    // Stored values reach the limits of int; edges are summed in 64 bits.
    const qint64 left = geometry.x();
    const qint64 top = geometry.y();
    const qint64 width = geometry.width();
    const qint64 height = geometry.height();
    if (width <= 0 || height <= 0) return false;
    for (const QRect& s : screens) {
        const qint64 sLeft = s.x();
        const qint64 sTop = s.y();
        if (width > s.width() || height > s.height()) continue;
        if (top < sTop || top + kTitleStrip > sTop + s.height()) continue;
        const qint64 shown = std::min(left + width, sLeft + s.width()) - std::max(left, sLeft);
        if (2 * shown >= width) return true;
    }
    return false;
}

QList<QRect> AvailableScreenAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas << screen->availableGeometry();
    return areas;
}

}  // namespace ts
