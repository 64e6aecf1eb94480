#include "tracksimplifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace ts {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTilePixels = 256;
constexpr double kMaxMercatorLat = 85.0511287798;

double MercatorX(double lon) { return (lon + 180.0) / 360.0; }

double MercatorY(double lat) {
    const double s = std::sin(std::clamp(lat, -kMaxMercatorLat, kMaxMercatorLat) * kPi / 180.0);
    return 0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi);
}

}  // namespace

TrackSimplifier::TrackSimplifier(const std::vector<GeoPoint>& points) {
    const size_t n = points.size();
    x_.resize(n);
    y_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        x_[i] = MercatorX(points[i].lon);
        y_[i] = MercatorY(points[i].lat);
    }
    constexpr double kAlways = std::numeric_limits<double>::infinity();
    area_.assign(n, kAlways);
    if (n < 3) return;

    // The points still in the line, as a linked list; the heap holds stale entries, which
    // are recognised by their area no longer being the point's current one.
    std::vector<int> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<int>(i) - 1;
        next[i] = static_cast<int>(i) + 1;
    }
    const auto triangle = [&](int i) {
        const int a = prev[static_cast<size_t>(i)], b = next[static_cast<size_t>(i)];
        return std::abs((x_[size_t(a)] - x_[size_t(i)]) * (y_[size_t(b)] - y_[size_t(i)]) -
                        (x_[size_t(b)] - x_[size_t(i)]) * (y_[size_t(a)] - y_[size_t(i)])) /
               2;
    };
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    std::vector<double> current(n, kAlways);
    for (size_t i = 1; i + 1 < n; ++i) {
        current[i] = triangle(static_cast<int>(i));
        heap.emplace(current[i], static_cast<int>(i));
    }
    // A point removed later never counts less than one removed before it, so every
    // tolerance keeps exactly the points this removal order keeps.
    double reached = 0;
    while (!heap.empty()) {
        const auto [area, i] = heap.top();
        heap.pop();
        const auto u = static_cast<size_t>(i);
        if (area != current[u] || area_[u] != kAlways) continue;
        reached = std::max(reached, area);
        area_[u] = reached;
        const int a = prev[u], b = next[u];
        next[size_t(a)] = b;
        prev[size_t(b)] = a;
        for (int m : {a, b}) {
            const auto k = static_cast<size_t>(m);
            if (prev[k] < 0 || next[k] >= static_cast<int>(n)) continue;
            current[k] = triangle(m);
            heap.emplace(current[k], m);
        }
    }
}

TrackRuns TrackSimplifier::runs(double zoom, const MapBounds& view,
                                const std::vector<uint8_t>* bins) const {
    TrackRuns out;
    if (x_.empty()) return out;
    const double pixel = 1.0 / (kTilePixels * std::exp2(std::clamp(zoom, 0.0, 30.0)));
    const double tolerance = pixel * pixel;

    double x0 = MercatorX(view.west), x1 = MercatorX(view.east);
    if (x1 < x0) x1 += 1;  // a view across the date line
    double y0 = MercatorY(view.north), y1 = MercatorY(view.south);
    const double padX = (x1 - x0) / 2, padY = (y1 - y0) / 2;
    x0 -= padX;
    x1 += padX;
    y0 -= padY;
    y1 += padY;
    const auto touches = [&](size_t a, size_t b) {
        return std::max(x_[a], x_[b]) >= x0 && std::min(x_[a], x_[b]) <= x1 &&
               std::max(y_[a], y_[b]) >= y0 && std::min(y_[a], y_[b]) <= y1;
    };

    if (x_.size() == 1) {
        if (touches(0, 0)) out.push_back({0});
        return out;
    }
    std::vector<int>* run = nullptr;
    size_t last = 0;
    for (size_t i = 1; i < x_.size(); ++i) {
        const bool turn = bins && i < bins->size() && (*bins)[i] != (*bins)[i - 1];
        if (area_[i] < tolerance && !turn) continue;
        if (touches(last, i)) {
            if (!run) {
                run = &out.emplace_back();
                run->push_back(static_cast<int>(last));
            }
            run->push_back(static_cast<int>(i));
        } else {
            run = nullptr;
        }
        last = i;
    }
    return out;
}

int TrackSimplifier::nearest(double lat, double lon, double zoom, double maxPixels) const {
    const double x = MercatorX(lon), y = MercatorY(lat);
    const double pixel = 1.0 / (kTilePixels * std::exp2(std::clamp(zoom, 0.0, 30.0)));
    double best = maxPixels * pixel * maxPixels * pixel;
    int found = -1;
    for (size_t i = 0; i < x_.size(); ++i) {
        const double d = (x_[i] - x) * (x_[i] - x) + (y_[i] - y) * (y_[i] - y);
        if (d <= best) {
            best = d;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::vector<TrackRuns> RunsByBin(const TrackRuns& runs, const std::vector<uint8_t>& bins,
                                 int binCount) {
    std::vector<TrackRuns> out(static_cast<size_t>(std::max(binCount, 1)));
    for (const std::vector<int>& run : runs) {
        std::vector<int>* piece = nullptr;
        int pieceBin = -1;
        for (size_t k = 0; k + 1 < run.size(); ++k) {
            const auto point = static_cast<size_t>(run[k]);
            const int bin = point < bins.size() ? std::min<int>(bins[point], binCount - 1) : 0;
            if (bin != pieceBin) {
                piece = &out[static_cast<size_t>(std::max(bin, 0))].emplace_back();
                piece->push_back(run[k]);
                pieceBin = bin;
            }
            piece->push_back(run[k + 1]);
        }
        if (run.size() == 1) out[0].push_back(run);
    }
    return out;
}

}  // namespace ts
