/*
 * Keeps downloaded tiles in an SQLite file, finds them again by tile id, and copies those of an
 * area into an MBTiles file of their own. Ids count rows from the north and the tables count them
 * from the south, so rows are flipped on the way in and on the way out. A cache from open() can be
 * written, one from openExisting() only read, and both wait a while for a lock held elsewhere.
 * Saving an area lists its tiles, reads them one at a time into a database in memory, and writes
 * the finished bytes to disk in one go.
 */
#include "tilecache.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "atomicfile.h"
#include "platform.h"

namespace ts {
namespace {

// Another window of the program may be writing a tile.
constexpr int kBusyMilliseconds = 5000;

// MBTiles' tables, with the expiry and validators of HTTP beside each tile.
constexpr const char* kCacheSchema = R"(
CREATE TABLE IF NOT EXISTS metadata (name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS tiles (
  zoom_level INTEGER NOT NULL,
  tile_column INTEGER NOT NULL,
  tile_row INTEGER NOT NULL,
  tile_data BLOB NOT NULL,
  expires INTEGER NOT NULL,
  etag TEXT NOT NULL DEFAULT '',
  last_modified TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (zoom_level, tile_column, tile_row)
);
)";

// A plain MBTiles layout without the expiry and validator columns. It is run on a new, empty
// database, so the tables need no IF NOT EXISTS.
constexpr const char* kSavedSchema = R"(
CREATE TABLE metadata (name TEXT, value TEXT);
CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);
CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);
)";

// The flip is its own inverse: at zoom 2, row 0 becomes 3 and 3 becomes 0. tilesOfArea uses the
// same formula to turn stored rows back into y.
int64_t TmsRow(TileId id) { return (int64_t{1} << id.z) - 1 - id.y; }

std::string Hex64(uint64_t v) {
    // 16 digits and the terminating zero; leading zeros are kept, so the names have one length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

// A variable that is set but empty counts as unset. The result can be empty, which a caller has to
// check before building a path from it.
std::string TileCache::DefaultFolder() {
#ifdef _WIN32
    const std::string local = os::Environment("LOCALAPPDATA").value_or("");
    return local.empty() ? std::string() : local + "/TrackScope2";
#else
    std::string folder = os::Environment("XDG_CACHE_HOME").value_or("");
    if (folder.empty()) {
        const std::string home = os::Environment("HOME").value_or("");
        if (home.empty()) return {};
        folder = home + "/.cache";
    }
    return folder + "/TrackScope2";
#endif
}

std::string TileCache::PathFor(const std::string& folder, const std::string& urlTemplate) {
    // FNV-1a 64: a short, stable file name for each address.
    uint64_t h = 14695981039346656037ull;
    // The bytes are taken as unsigned, so characters above 127 hash alike whether char is signed
    // or not, and the product wraps at 64 bits. Any change to this loop gives each server a new
    // file name and leaves the tiles under the old one unused.
    for (const unsigned char c : urlTemplate) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return folder + "/tiles/" + Hex64(h) + ".mbtiles";
}

TileCache::TileCache(SqliteHandle db, std::string path)
    : db_(std::move(db)), path_(std::move(path)) {}

TileCache TileCache::open(const std::string& path, const std::string& urlTemplate) {
    std::error_code ec;
    const std::filesystem::path folder = os::PathOf(path).parent_path();
    // The error is not looked at here: without the folder the database cannot be created, and the
    // opening below throws.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    TileCache cache(OpenSqlite(path, SqliteMode::ReadWriteCreate), path);
    sqlite3* h = cache.db_.get();
    // Set before the first statement, as changing the journal mode and creating tables can already
    // meet a lock of another window.
    sqlite3_busy_timeout(h, kBusyMilliseconds);
    // With a write-ahead log, readers go on while one connection writes.
    Exec(h, "PRAGMA journal_mode = WAL", path);
    Exec(h, kCacheSchema, path);
    if (!urlTemplate.empty()) {
        // OR IGNORE rests on name being the primary key: opening the cache again leaves the rows
        // of the first time as they are. Both uses of ?1 are filled by the single bind.
        Statement s(h,
                    "INSERT OR IGNORE INTO metadata (name, value) VALUES ('format', 'png'), "
                    "('name', ?1), ('description', 'TrackScope2 tile cache of ' || ?1)",
                    cache.path_);
        s.bind(1, urlTemplate).run();
    }
    return cache;
}

std::optional<TileCache> TileCache::openExisting(const std::string& path) {
    // None means that no regular file is there. A file that is there but cannot be opened throws
    // SqliteError instead.
    if (os::Inspect(path, true).kind != os::Node::Kind::Regular) return std::nullopt;
    TileCache cache(OpenSqlite(path, SqliteMode::ReadOnly), path);
    sqlite3_busy_timeout(cache.db_.get(), kBusyMilliseconds);
    return cache;
}

// Expired tiles are returned like fresh ones; the caller compares expires with the clock and can
// use the validators to ask the server again.
std::optional<TileCache::Entry> TileCache::find(TileId id) const {
    Statement s(db_.get(),
                "SELECT tile_data, expires, etag, last_modified FROM tiles WHERE zoom_level = ? "
                "AND tile_column = ? AND tile_row = ?",
                path_);
    s.bind(1, int64_t{id.z}).bind(2, int64_t{id.x}).bind(3, TmsRow(id));
    if (!s.step()) return std::nullopt;
    return Entry{s.blob(0), s.integer(1), s.text(2), s.text(3)};
}

// A tile already held is replaced as a whole row, so no validator of an earlier answer stays
// beside the new data.
void TileCache::store(TileId id, const Entry& e) {
    Statement s(db_.get(),
                "INSERT OR REPLACE INTO tiles (zoom_level, tile_column, tile_row, tile_data, "
                "expires, etag, last_modified) VALUES (?, ?, ?, ?, ?, ?, ?)",
                path_);
    s.bind(1, int64_t{id.z})
        .bind(2, int64_t{id.x})
        .bind(3, TmsRow(id))
        .bindBlob(4, e.data)
        .bind(5, e.expires)
        .bind(6, e.etag)
        .bind(7, e.lastModified)
        .run();
}

// For a tile that is not held this changes no row and reports nothing.
void TileCache::renew(TileId id, int64_t expires) {
    Statement s(db_.get(),
                "UPDATE tiles SET expires = ? WHERE zoom_level = ? AND tile_column = ? AND "
                "tile_row = ?",
                path_);
    s.bind(1, expires).bind(2, int64_t{id.z}).bind(3, int64_t{id.x}).bind(4, TmsRow(id)).run();
}

std::vector<TileCache::Held> TileCache::tilesOfArea(const GeoBox& area) const {
    // The zooms are collected before the tiles are queried, in ascending order, which becomes the
    // order of the result. Values outside 0 to kMaxTileZoom are dropped, as the shift below needs
    // a sensible count.
    std::vector<int> zooms;
    {
        Statement z(db_.get(), "SELECT DISTINCT zoom_level FROM tiles ORDER BY zoom_level", path_);
        while (z.step()) {
            const int64_t v = z.integer(0);
            if (v >= 0 && v <= kMaxTileZoom) zooms.push_back(static_cast<int>(v));
        }
    }
    std::vector<Held> out;
    // One statement serves all zooms. Descending TMS rows are ascending y, which gives the
    // promised order, and length() reports the size without handing the image over.
    Statement s(db_.get(),
                "SELECT tile_column, tile_row, length(tile_data) FROM tiles WHERE zoom_level = ? "
                "AND tile_column BETWEEN ? AND ? AND tile_row BETWEEN ? AND ? "
                "ORDER BY tile_column, tile_row DESC",
                path_);
    for (const int z : zooms) {
        // BETWEEN needs its lower bound first, and the flip swaps the edges. At zoom 3 last is 7:
        // an area from y = 2 in the north to y = 4 in the south asks for rows 3 to 5.
        const int64_t last = (int64_t{1} << z) - 1;
        // North is the lower XYZ row and the higher TMS row.
        s.bind(1, int64_t{z})
            .bind(2, int64_t{TileColumn(area.west, z)})
            .bind(3, int64_t{TileColumn(area.east, z)})
            .bind(4, last - TileRow(area.south, z))
            .bind(5, last - TileRow(area.north, z));
        while (s.step())
            out.push_back(
                {{z, static_cast<int>(s.integer(0)), static_cast<int>(last - s.integer(1))},
                 s.integer(2)});
        s.reset();
    }
    return out;
}

AreaTiles CachedTilesOfArea(const TileCache& cache, const GeoBox& area) {
    AreaTiles out;
    out.tiles = cache.tilesOfArea(area);
    for (const auto& t : out.tiles) out.bytes += t.bytes;
    return out;
}

std::string SaveCachedArea(const TileCache& cache, const GeoBox& area, const std::string& outPath,
                           const std::string& name, const std::string& attribution) {
    std::string bytes;
    try {
        const AreaTiles plan = CachedTilesOfArea(cache, area);
        if (plan.tiles.empty()) return outPath + ": the cache holds no tiles of this area";
        // The new file is built in memory, so nothing at outPath is touched until it is complete.
        // The calls on it are given outPath, not ":memory:", as the path to report.
        const std::string memory = ":memory:";
        SqliteHandle db = OpenSqlite(memory, SqliteMode::ReadWriteCreate);
        sqlite3* h = db.get();
        Exec(h, kSavedSchema, outPath);
        WriteTransaction t(h, outPath);
        Statement tile(h,
                       "INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) "
                       "VALUES (?, ?, ?, ?)",
                       outPath);
        std::string_view type;
        for (const auto& held : plan.tiles) {
            const auto entry = cache.find(held.id);
            if (!entry) continue;  // dropped by another window since
            // The first tile whose type is recognised decides the format for the whole file; a
            // type other than JPEG or WebP, or none, is recorded as png.
            if (type.empty()) type = TileImageType(entry->data);
            tile.bind(1, int64_t{held.id.z})
                .bind(2, int64_t{held.id.x})
                .bind(3, TmsRow(held.id))
                .bindBlob(4, entry->data)
                .run();
        }
        const std::string format = type == "image/jpeg"   ? "jpg"
                                   : type == "image/webp" ? "webp"
                                                          : "png";
        const auto number = [](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6f", v);
            return std::string(text);
        };
        const std::pair<std::string, std::string> metadata[] = {
            {"name", name},
            {"type", "baselayer"},
            {"version", "1"},
            {"description", "Tiles saved by TrackScope2 from its cache"},
            {"format", format},
            {"bounds", number(area.west) + "," + number(area.south) + "," + number(area.east) +
                           "," + number(area.north)},
            {"minzoom", std::to_string(plan.tiles.front().id.z)},
            {"maxzoom", std::to_string(plan.tiles.back().id.z)},
            {"attribution", attribution},
        };
        Statement meta(h, "INSERT INTO metadata (name, value) VALUES (?, ?)", outPath);
        for (const auto& [key, value] : metadata) meta.bind(1, key).bind(2, value).run();
        // Committed before serializing, so the bytes come from a finished transaction.
        t.commit();
        bytes = SerializeDatabase(h, outPath);
    } catch (const SqliteError& e) {
        return e.what();
    }
    // The result is the error text of the write, empty on success, as this function promises.
    return WriteFileAtomically(outPath, [&](AtomicFile& f) { f.write(bytes); });
}

}  // namespace ts
