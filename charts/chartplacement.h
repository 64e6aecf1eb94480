#pragma once
// Where chart windows go, as outer frames on the screens' available areas (the desktop's panels
// left out): new windows tile the lower half of a single screen, or monitor 1 when there are
// two or more, and "Tile charts" the room below the main window; both in one grid without
// gaps whose rows are at least kMinStripHeight high.
#include <vector>

namespace ts {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// A chart shorter than this has no room for its plot beside its axes and title bar.
inline constexpr int kMinStripHeight = 200;

// Where new chart windows go: the lower half of a single screen, from where the main window's
// first frame ends, or all of monitor 1. screens[0] is the primary monitor (monitor 0),
// screens[1] monitor 1; each its available area.
ScreenRect NewChartArea(const std::vector<ScreenRect>& screens);

// The frames of new chart windows number `first` to `first + count - 1` of a grid of
// `first + count` in NewChartArea, so the charts of one file fill their rows.
std::vector<ScreenRect> NewChartPlacements(int first, int count,
                                           const std::vector<ScreenRect>& screens);

// Where "Tile charts" lays out the open charts on `screen` below the main window's frame:
// the room below it, or the lower half where that is shorter than a quarter of the screen or
// than one strip.
ScreenRect TileArea(const ScreenRect& screen, const ScreenRect& mainFrame);

// The main window's frame at the first start on a single screen: the full width, down to where
// the first row of chart tiles begins, so no tile covers its status bar.
ScreenRect FirstMainWindowPlacement(const ScreenRect& screen);

// Where a new user chart of `width` x `height` goes on `screen`: beside the main window's
// frame, so it covers none of the table: below it, else right of it, else left, else above;
// a main window that leaves no such room gets it in the screen's bottom right corner.
ScreenRect UserChartPlacement(const ScreenRect& screen, const ScreenRect& mainFrame, int width,
                              int height);

// `count` frames that fill `area` in a grid, row by row, without gaps or overlaps: as many
// columns as make the cells closest to the shape of 8:3, with no row lower than
// kMinStripHeight while the area has room for one.
std::vector<ScreenRect> TilePlacements(int count, const ScreenRect& area);

}  // namespace ts
