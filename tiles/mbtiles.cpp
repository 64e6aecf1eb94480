/*
 * Serves map tiles out of an SQLite file in the MBTiles layout through the TileReader interface.
 * Construction does the checking: the path must exist, the database opens read-only, the table
 * names and metadata are read into info_, and the tile query is prepared last. After that tile()
 * only rebinds and steps that one statement, so its state is shared by successive lookups and has
 * to be reset after each. SQLite errors on these paths are turned into TileSourceError with a
 * short phrase that does not name the file.
 */
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "maptiles.h"
#include "platform.h"
#include "sqlitedb.h"

namespace ts {
namespace {

bool Exists(const std::string& path) {
    return os::Inspect(path, true).kind != os::Node::Kind::Missing;
}

// The whole text must be a number in range: "12" gives 12, while "", " 12", "12.0" and "12x" give
// none, as from_chars skips no spaces and the end is checked.
std::optional<int> Zoom(const std::string& text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > kMaxTileZoom)
        return std::nullopt;
    return v;
}

// "west,south,east,north" in degrees.
std::optional<GeoBox> Bounds(const std::string& text) {
    std::istringstream in(text);
    double v[4];
    char comma = 0;
    for (int i = 0; i < 4; ++i) {
        // Reading a char skips white space first, so "5, 45, 15, 55" passes as well as the form
        // without spaces.
        if (i && !(in >> comma && comma == ',')) return std::nullopt;
        if (!(in >> v[i])) return std::nullopt;
    }
    in >> std::ws;
    // Text left after the fourth number fails. So does a box without width or height, or one
    // across the 180 degree meridian: "170,-20,-170,-10" has west above east and gives none.
    if (!in.eof() || !(v[0] < v[2]) || !(v[1] < v[3]) || v[0] < -180 || v[2] > 180 || v[1] < -90 ||
        v[3] > 90)
        return std::nullopt;
    return GeoBox{v[0], v[1], v[2], v[3]};
}

class MbtilesReader : public TileReader {
  public:
    explicit MbtilesReader(const std::string& path) : path_(path) {
        if (!Exists(path)) throw TileSourceError("does not exist");
        try {
            db_ = OpenSqlite(path, SqliteMode::ReadOnly);
        } catch (const SqliteError&) {
            throw TileSourceError("cannot be opened");
        }
        try {
            readLayout();
        } catch (const SqliteError& e) {
            // SQLite's own open call does not look at the file's content; the first statement
            // does, so a file of another kind can get this far. The mask reduces an extended
            // result code to its primary one.
            const int code = sqlite3_errcode(db_.get()) & 0xff;
            if (code == SQLITE_NOTADB) throw TileSourceError("is not an SQLite file");
            throw TileSourceError(std::string("cannot be read (") + sqlite3_errmsg(db_.get()) +
                                  ")");
        }
    }

    const TileSourceInfo& info() const override { return info_; }

    std::optional<std::string> tile(TileId id) override {
        // An open file stays readable when it is deleted or its card is pulled: look first.
        if (!Exists(path_)) throw TileSourceError("has gone");
        try {
            // For zoom 3 there are 8 rows, so y = 1 from the north becomes 8 - 1 - 1 = 6. The
            // shift is done in 64 bits.
            tile_->bind(1, int64_t{id.z})
                .bind(2, int64_t{id.x})
                .bind(3, (int64_t{1} << id.z) - 1 - id.y);  // TMS rows count from the south
            std::optional<std::string> out;
            if (tile_->step()) out = tile_->blob(0);
            // By now the bytes are held in out. The reset ends the read and makes the statement
            // ready for the next binding, which SQLite refuses on one still being stepped.
            tile_->reset();
            return out;
        } catch (const SqliteError&) {
            tile_->reset();
            throw TileSourceError(std::string("cannot be read (") + sqlite3_errmsg(db_.get()) +
                                  ")");
        }
    }

  private:
    void readLayout() {
        bool tiles = false, metadata = false;
        {
            // Views count too: many MBTiles files store each image once and offer tiles as a view
            // over a join.
            Statement s(db_.get(), "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')",
                        path_);
            while (s.step()) {
                const std::string name = s.text(0);
                tiles = tiles || name == "tiles";
                metadata = metadata || name == "metadata";
            }
        }
        if (!tiles && !metadata) throw TileSourceError("has no MBTiles tables (tiles, metadata)");
        if (!tiles) throw TileSourceError("has no tiles table");
        if (!metadata) throw TileSourceError("has no metadata table");
        std::optional<int> minZoom, maxZoom;
        Statement m(db_.get(), "SELECT name, value FROM metadata", path_);
        while (m.step()) {
            const std::string name = m.text(0), value = m.text(1);
            // Where a name is repeated the last row counts, even if its value does not parse and
            // so sets the zoom back to none.
            if (name == "minzoom") minZoom = Zoom(value);
            if (name == "maxzoom") maxZoom = Zoom(value);
            if (name == "bounds") info_.bounds = Bounds(value);
            if (name == "attribution") info_.attribution = value;
            if (name == "format" && (value == "pbf" || value == "mvt"))
                throw TileSourceError("holds vector tiles (" + value +
                                      "), which the map cannot show");
        }
        if (!minZoom || !maxZoom) {
            // min and max over an empty table still give one row, of NULLs, so isNull(0) is what
            // tells that there are no tiles. Only the limit the metadata lacks is taken from here.
            Statement range(db_.get(), "SELECT min(zoom_level), max(zoom_level) FROM tiles", path_);
            if (range.step() && !range.isNull(0)) {
                if (!minZoom) minZoom = static_cast<int>(range.integer(0));
                if (!maxZoom) maxZoom = static_cast<int>(range.integer(1));
            }
        }
        if (!minZoom || !maxZoom) throw TileSourceError("holds no tiles");
        // Zooms from the metadata are in range already; those taken from the tiles table are not
        // checked before this.
        info_.minZoom = std::max(0, *minZoom);
        info_.maxZoom = std::min(kMaxTileZoom, *maxZoom);
        tile_ = std::make_unique<Statement>(
            db_.get(),
            "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND "
            "tile_row = ?",
            path_);
    }

    std::string path_;
    SqliteHandle db_;
    TileSourceInfo info_;
    std::unique_ptr<Statement> tile_;  // after db_: finalized first
};

}  // namespace

std::unique_ptr<TileReader> OpenMbtiles(const std::string& path) {
    return std::make_unique<MbtilesReader>(path);
}

}  // namespace ts
