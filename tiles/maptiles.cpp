/*
 * Turns positions into tile numbers, decides whether a source can hold a tile, and opens the
 * source a choice names. Online choices are served from the cache alone, through a small reader
 * defined here. ReadTile joins these steps for a single tile: open, check the range, read.
 */
#include "maptiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tilecache.h"

namespace ts {

std::string_view TileImageType(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        return "image/png";
    if (b.size() >= 3 && b.substr(0, 3) == "\xff\xd8\xff") return "image/jpeg";
    // Bytes 4 to 7 are the RIFF length and differ from file to file. The size test comes first
    // because substr(8, 4) throws on fewer than 8 bytes.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
    return {};
}

namespace {

// Longitude 180 at zoom 3 gives 8, one past the last column, and becomes 7.
int Clamp(double v, int z) {
    const int last = (1 << z) - 1;
    if (!(v >= 0)) return 0;  // NaN too
    return std::min(last, static_cast<int>(v));
}

// Web Mercator's limit: the map's square world.
constexpr double kMaxLatitude = 85.0511287798066;

}  // namespace

int TileColumn(double lon, int z) { return Clamp((lon + 180.0) / 360.0 * (1 << z), z); }

int TileRow(double lat, int z) {
    // Towards the poles the tangent grows without bound; at the limit y is 0, the top row.
    const double phi = std::clamp(lat, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double y = (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0;
    return Clamp(y * (1 << z), z);
}

bool TileInSource(const TileSourceInfo& info, TileId t) {
    // The zoom must pass before it is used as a shift count below.
    if (t.z < info.minZoom || t.z > info.maxZoom || t.z < 0 || t.z > kMaxTileZoom) return false;
    const int n = 1 << t.z;
    if (t.x < 0 || t.y < 0 || t.x >= n || t.y >= n) return false;
    if (!info.bounds) return true;
    const GeoBox& b = *info.bounds;
    return t.x >= TileColumn(b.west, t.z) && t.x <= TileColumn(b.east, t.z) &&
           t.y >= TileRow(b.north, t.z) && t.y <= TileRow(b.south, t.z);
}

namespace {

// The cache of one server, read as a source: what it holds, expired or not.
class CacheReader : public TileReader {
  public:
    explicit CacheReader(std::optional<TileCache> cache) : cache_(std::move(cache)) {}
    // Left at its defaults: zooms 0 to 22 and no bounds.
    const TileSourceInfo& info() const override { return info_; }
    std::optional<std::string> tile(TileId id) override {
        // Without a cache each tile is simply missing, which is no error.
        if (!cache_) return std::nullopt;
        auto entry = cache_->find(id);
        if (!entry) return std::nullopt;
        return std::move(entry->data);
    }

  private:
    std::optional<TileCache> cache_;
    TileSourceInfo info_;
};

}  // namespace

std::unique_ptr<TileReader> OpenTileReader(const TileSourceChoice& choice,
                                           const std::string& cacheFolder) {
    switch (choice.kind) {
        case TileSourceChoice::Kind::Mbtiles:
            return OpenMbtiles(choice.path);
        case TileSourceChoice::Kind::Folder:
            return OpenTileFolder(choice.path);
        case TileSourceChoice::Kind::Online:
            break;
    }
    try {
        return std::make_unique<CacheReader>(
            TileCache::openExisting(TileCache::PathFor(cacheFolder, choice.urlTemplate)));
    } catch (const SqliteError& e) {
        throw TileSourceError(e.what());
    }
}

std::optional<std::string> ReadTile(const TileSourceChoice& choice, TileId id,
                                    const std::string& cacheFolder) {
    try {
        const auto reader = OpenTileReader(choice, cacheFolder);
        if (!TileInSource(reader->info(), id)) return std::nullopt;
        return reader->tile(id);
    } catch (const std::runtime_error&) {
        // Also catches TileSourceError, which derives from it.
        return std::nullopt;
    }
}

}  // namespace ts
