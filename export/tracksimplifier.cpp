#include "tracksimplifier.h"

#include <algorithm>
#include <cmath>

namespace ts {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTilePixels = 256;
constexpr double kMaxMercatorLat = 85.0511287798;

}  // namespace

double MercatorX(double lon) { return (lon + 180.0) / 360.0; }

double MercatorY(double lat) {
    const double s = std::sin(std::clamp(lat, -kMaxMercatorLat, kMaxMercatorLat) * kPi / 180.0);
    return 0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi);
}

TrackSimplifier::TrackSimplifier(const std::vector<GeoPoint>& points) {
    const size_t n = points.size();
    x_.resize(n);
    y_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const bool placed = points[i].placed();
        x_[i] = placed ? MercatorX(points[i].lon) : kNoPosition.lon;
        y_[i] = placed ? MercatorY(points[i].lat) : kNoPosition.lat;
    }
}

void TrackSimplifier::thin(const std::vector<int>& points, double tolerance,
                           std::vector<int>& out) const {
    const size_t n = points.size();
    if (n <= 2) {
        out.insert(out.end(), points.begin(), points.end());
        return;
    }
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    const double limit = tolerance * tolerance;
    std::vector<std::pair<size_t, size_t>> stack{{0, n - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        const auto a = static_cast<size_t>(points[first]), b = static_cast<size_t>(points[last]);
        const double dx = x_[b] - x_[a], dy = y_[b] - y_[a];
        const double length = dx * dx + dy * dy;
        double farthest = 0;
        size_t at = 0;
        for (size_t k = first + 1; k < last; ++k) {
            const auto p = static_cast<size_t>(points[k]);
            double px = x_[p] - x_[a], py = y_[p] - y_[a];
            // Distance to the segment, not the line: a track turns back on itself.
            if (length > 0) {
                const double t = std::clamp((px * dx + py * dy) / length, 0.0, 1.0);
                px -= t * dx;
                py -= t * dy;
            }
            const double d = px * px + py * py;
            if (d > farthest) {
                farthest = d;
                at = k;
            }
        }
        if (farthest > limit) {
            keep[at] = 1;
            stack.emplace_back(first, at);
            stack.emplace_back(at, last);
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (keep[k]) out.push_back(points[k]);
}

TrackRuns TrackSimplifier::runs(double zoom, const MapBounds& view,
                                const std::vector<uint8_t>* bins) const {
    TrackRuns out;
    if (x_.empty()) return out;
    const double pixel = 1.0 / (kTilePixels * std::exp2(std::clamp(zoom, 0.0, 30.0)));

    double x0 = MercatorX(view.west), x1 = MercatorX(view.east);
    if (x1 < x0) x1 += 1;  // a view across the date line
    double y0 = MercatorY(view.north), y1 = MercatorY(view.south);
    const double padX = (x1 - x0) / 2, padY = (y1 - y0) / 2;
    x0 -= padX;
    x1 += padX;
    y0 -= padY;
    y1 += padY;
    // A segment is drawn when both its ends have a position and it touches the view.
    const auto touches = [&](size_t a, size_t b) {
        return placed(a) && placed(b) && std::max(x_[a], x_[b]) >= x0 &&
               std::min(x_[a], x_[b]) <= x1 && std::max(y_[a], y_[b]) >= y0 &&
               std::min(y_[a], y_[b]) <= y1;
    };
    const auto binChange = [&](size_t i) {
        return bins && i < bins->size() && i > 0 && (*bins)[i] != (*bins)[i - 1];
    };

    if (x_.size() == 1) {
        if (touches(0, 0)) out.push_back({0});
        return out;
    }
    // A run is the line while it touches the view and has positions. A point where the colour
    // changes ends one piece of the run and starts the next, so each is thinned on its own and that
    // point stays.
    const double pixel2 = pixel * pixel;
    std::vector<int> piece;  // the current piece, with points under a pixel apart left out
    const auto closePiece = [&] {
        std::vector<int> kept;
        thin(piece, pixel, kept);
        std::vector<int>& run = out.back();
        const auto from =
            !run.empty() && run.back() == kept.front() ? kept.begin() + 1 : kept.begin();
        run.insert(run.end(), from, kept.end());
        piece.clear();
    };
    bool inRun = false;
    size_t lastKept = 0;
    for (size_t i = 1; i < x_.size(); ++i) {
        if (!touches(i - 1, i)) {
            if (inRun) {
                if (piece.back() != static_cast<int>(i - 1))
                    piece.push_back(static_cast<int>(i - 1));
                closePiece();
                inRun = false;
            }
            continue;
        }
        if (!inRun) {
            out.emplace_back();
            piece.assign(1, static_cast<int>(i - 1));
            lastKept = i - 1;
            inRun = true;
        }
        const bool change = binChange(i);
        const double dx = x_[i] - x_[lastKept], dy = y_[i] - y_[lastKept];
        if (change || dx * dx + dy * dy >= pixel2) {
            piece.push_back(static_cast<int>(i));
            lastKept = i;
        }
        if (change) {
            closePiece();
            piece.assign(1, static_cast<int>(i));
        }
    }
    if (inRun) {
        const int end = static_cast<int>(x_.size() - 1);
        if (piece.back() != end) piece.push_back(end);
        closePiece();
    }
    return out;
}

int TrackSimplifier::nearest(double lat, double lon, double zoom, double maxPixels) const {
    const double x = MercatorX(lon), y = MercatorY(lat);
    const double pixel = 1.0 / (kTilePixels * std::exp2(std::clamp(zoom, 0.0, 30.0)));
    double best = maxPixels * pixel * maxPixels * pixel;
    int found = -1;
    for (size_t i = 0; i < x_.size(); ++i) {
        if (!placed(i)) continue;
        const double d = (x_[i] - x) * (x_[i] - x) + (y_[i] - y) * (y_[i] - y);
        if (d <= best) {
            best = d;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::vector<BinRuns> RunsByBin(const TrackRuns& runs, const std::vector<uint8_t>& bins,
                               int binCount) {
    std::vector<BinRuns> out;
    const auto binOf = [&](int point) {
        const auto p = static_cast<size_t>(point);
        return p < bins.size() ? std::clamp<int>(bins[p], 0, std::max(binCount - 1, 0)) : 0;
    };
    const auto pieceOf = [&out](int bin) -> std::vector<int>& {
        if (out.empty() || out.back().bin != bin) out.push_back({bin, {}});
        return out.back().runs.emplace_back();
    };
    for (const std::vector<int>& run : runs) {
        if (run.size() == 1) pieceOf(binOf(run[0])).push_back(run[0]);
        std::vector<int>* piece = nullptr;
        int pieceBin = -1;
        for (size_t k = 0; k + 1 < run.size(); ++k) {
            const int bin = binOf(run[k]);
            if (bin != pieceBin) {
                piece = &pieceOf(bin);
                piece->push_back(run[k]);
                pieceBin = bin;
            }
            piece->push_back(run[k + 1]);
        }
    }
    return out;
}

}  // namespace ts
