#pragma once
// The online tiles the map has fetched, kept where the program (the map, the flight report, a
// saved area) can read them: one MBTiles-shaped SQLite file per tile server under
// $XDG_CACHE_HOME/TrackScope2/tiles, with each tile's expiry and validator beside it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maptiles.h"
#include "sqlitedb.h"

namespace ts {

class TileCache {
  public:
    // $XDG_CACHE_HOME/TrackScope2 (~/.cache/TrackScope2 without it, %LOCALAPPDATA% on
    // Windows); empty when none of them is set.
    static std::string DefaultFolder();
    // The cache file of one server's address template inside `folder`.
    static std::string PathFor(const std::string& folder, const std::string& urlTemplate);

    // Opens or makes the cache file (and its folder). Throws SqliteError.
    static TileCache open(const std::string& path, const std::string& urlTemplate = {});
    // An existing cache file, read only; none when there is none.
    static std::optional<TileCache> openExisting(const std::string& path);

    struct Entry {
        std::string data;
        int64_t expires = 0;  // seconds since 1970 (UTC)
        std::string etag;
        std::string lastModified;
    };
    std::optional<Entry> find(TileId id) const;
    void store(TileId id, const Entry& entry);
    // A 304 answer: the tile stays, with a new expiry.
    void renew(TileId id, int64_t expires);

    struct Held {
        TileId id;
        int64_t bytes = 0;
    };
    // Every tile held that covers part of the area, at every zoom held, in zoom, x, y order.
    std::vector<Held> tilesOfArea(const GeoBox& area) const;

    const std::string& path() const { return path_; }

  private:
    TileCache(SqliteHandle db, std::string path);
    SqliteHandle db_;
    std::string path_;
};

struct AreaTiles {
    std::vector<TileCache::Held> tiles;
    int64_t bytes = 0;
};
// What "Save the tiles of this area" would write.
AreaTiles CachedTilesOfArea(const TileCache& cache, const GeoBox& area);
// Writes those tiles into a new MBTiles file at outPath, whole or not at all (through
// AtomicFile); empty on success, else the error naming the file.
std::string SaveCachedArea(const TileCache& cache, const GeoBox& area, const std::string& outPath,
                           const std::string& name, const std::string& attribution);

}  // namespace ts
