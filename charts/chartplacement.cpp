/*
 * Computes window frames with integer arithmetic and no stored state: one step picks an area of a
 * screen, and TilePlacements cuts that area into a grid. New charts get the last tiles of a grid
 * sized for the earlier ones too. On a single screen the main window's first frame and the area
 * for new charts come from the same calculation, so their edges meet. A user chart is not tiled
 * but put on the first side of the main window that has room.
 */
#include "chartplacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ts {

namespace {
// The tiles start this far above the middle of the screen, as they always have.
constexpr int kRaise = 35;
}  // namespace

ScreenRect NewChartArea(const std::vector<ScreenRect>& screens) {
    // TilePlacements returns no tiles for this zero-sized area, so NewChartPlacements gives none
    // either.
    if (screens.empty()) return {};
    // From monitor 1's own left edge, wherever it lies beside monitor 0.
    if (screens.size() >= 2) return screens[1];
    const ScreenRect& p = screens[0];
    const ScreenRect main = FirstMainWindowPlacement(p);
    // A screen 1080 high from top 0 gives a main frame 505 high and a chart area of 575 below it.
    const int top = main.top + main.height;
    return {p.left, top, p.width, p.top + p.height - top};
}

std::vector<ScreenRect> NewChartPlacements(int first, int count,
                                           const std::vector<ScreenRect>& screens) {
    if (first < 0 || count <= 0) return {};
    std::vector<ScreenRect> tiles = TilePlacements(first + count, NewChartArea(screens));
    if (tiles.empty()) return {};
    return {tiles.begin() + first, tiles.end()};
}

ScreenRect TileArea(const ScreenRect& screen, const ScreenRect& mainFrame) {
    const int bottom = screen.top + screen.height;
    const int below = mainFrame.top + mainFrame.height;
    const int room = bottom - below;
    // A main frame that ends above this screen would make the room larger than the screen, hence
    // the first test. On a height of 1080 the room must be at least 270.
    if (below > screen.top && room >= std::max(screen.height / 4, kMinStripHeight))
        return {screen.left, below, screen.width, room};
    const int height =
        std::min(screen.height, std::max(screen.height - screen.height / 2, kMinStripHeight));
    return {screen.left, bottom - height, screen.width, height};
}

ScreenRect UserChartPlacement(const ScreenRect& screen, const ScreenRect& mainFrame, int width,
                              int height) {
    const int right = screen.left + screen.width, bottom = screen.top + screen.height;
    const int mainRight = mainFrame.left + mainFrame.width;
    const int mainBottom = mainFrame.top + mainFrame.height;
    // Capping the size first keeps the bounds of both clamps in order, which std::clamp requires.
    width = std::min(width, screen.width);
    height = std::min(height, screen.height);
    // Along the main window's edge, inside the screen.
    const auto alongX = [&] { return std::clamp(mainFrame.left, screen.left, right - width); };
    const auto alongY = [&] { return std::clamp(mainFrame.top, screen.top, bottom - height); };
    if (bottom - mainBottom >= height)
        return {alongX(), std::max(mainBottom, screen.top), width, height};
    if (right - mainRight >= width)
        return {std::max(mainRight, screen.left), alongY(), width, height};
    if (mainFrame.left - screen.left >= width)
        return {mainFrame.left - width, alongY(), width, height};
    if (mainFrame.top - screen.top >= height)
        return {alongX(), mainFrame.top - height, width, height};
    return {right - width, bottom - height, width, height};
}

ScreenRect FirstMainWindowPlacement(const ScreenRect& screen) {
    return {screen.left, screen.top, screen.width, screen.height / 2 - kRaise};
}

std::vector<ScreenRect> TilePlacements(int count, const ScreenRect& area) {
    std::vector<ScreenRect> tiles;
    if (count <= 0 || area.width <= 0 || area.height <= 0) return tiles;
    // The default tiles are about 8:3 (a quarter of the width, a sixth of the height).
    constexpr double kAspect = 8.0 / 3.0;
    const int maxRows = std::max(1, area.height / kMinStripHeight);
    int columns = count;
    double best = std::numeric_limits<double>::infinity();
    // Five tiles in 1920 x 575 may have two rows: 3 columns give cells of 640 x 287, closer to 8:3
    // than 4 or 5 columns do, and the second row holds two windows 960 wide. The last candidate is
    // a single row, which passes any row limit.
    for (int c = 1; c <= count; ++c) {
        const int rows = (count + c - 1) / c;
        if (rows > maxRows) continue;
        const double aspect = (static_cast<double>(area.width) / c) / (area.height / rows);
        // The logarithm makes a cell twice too wide count the same as one half as wide as wanted.
        const double miss = std::abs(std::log(aspect / kAspect));
        if (miss < best) {
            best = miss;
            columns = c;
        }
    }
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        // The last row's windows share its whole width.
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int col = i % columns;
        // Neighbours share the same rounded edge: 1000 split in three gives 333, 333 and 334. The
        // product is taken in 64 bits so that it cannot overflow an int.
        const auto edge = [](int from, int size, int k, int parts) {
            return from + static_cast<int>(static_cast<long long>(size) * k / parts);
        };
        ScreenRect r;
        r.left = edge(area.left, area.width, col, inRow);
        r.width = edge(area.left, area.width, col + 1, inRow) - r.left;
        r.top = edge(area.top, area.height, row, rows);
        r.height = edge(area.top, area.height, row + 1, rows) - r.top;
        tiles.push_back(r);
    }
    return tiles;
}

}  // namespace ts
