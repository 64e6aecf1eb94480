#pragma once
// Whether a stored window placement may be restored. A placement from another screen setup, or
// edited by hand, can leave a window out of reach or larger than any screen; such a window
// starts where it does the first time instead.
#include <QList>
#include <QRect>

#include "chartplacement.h"

namespace ts {

inline QRect ToQRect(const ScreenRect& r) { return QRect(r.left, r.top, r.width, r.height); }
inline ScreenRect ToScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// `geometry` is the stored outer frame of the normal window; `screens` are the available areas
// of the screens. True when its top edge, where the title bar is, lies on one screen
// with at least half its width, and the window is no larger than that screen's area.
bool PlacementFits(const QRect& geometry, const QList<QRect>& screens);

// The available areas of the screens there are now, the primary screen first.
QList<QRect> AvailableScreenAreas();

}  // namespace ts
