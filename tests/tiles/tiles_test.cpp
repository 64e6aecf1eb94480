/*
 * Tests the tile sources end to end on real files: each test builds its input in a folder of its
 * own, opens it through the library's readers and compares bytes or error texts. Helpers write
 * MBTiles databases through plain SQL and work out tile numbers by a second formula, so the
 * library is not checked against itself. PngOf puts a tile's own coordinates into its bytes, which
 * makes a mixed-up column, row or zoom show as a wrong answer. The last test goes the whole way
 * from cache to saved file and back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "maptiles.h"
#include "tilecache.h"

namespace fs = std::filesystem;
using namespace ts;

namespace {

const std::string kPng("\x89PNG\r\n\x1a\n", 8);

// A tile's bytes that say which tile they are.
std::string PngOf(TileId t) {
    return kPng + std::to_string(t.z) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y);
}

// The folder's name holds the running test's name, so a TempDir can only be made inside a test:
// current_test_info() is null elsewhere.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() /
               ("ts-tiles-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name, since Sql would
        // otherwise fail on tables that already exist.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// The ASSERT macros return from this function only, which is why it returns void; the calling test
// goes on after a failure here.
void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the result is asserted after the
    // close so that a failing statement does not leave the database open.
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// An MBTiles file as other tools write it: rows counted from the south (TMS).
void MakeMbtiles(const std::string& path, const std::vector<std::pair<TileId, std::string>>& tiles,
                 const std::string& metadata) {
    std::string sql =
        "CREATE TABLE metadata (name TEXT, value TEXT);"
        "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
        "tile_data BLOB);" +
        metadata;
    for (const auto& [t, bytes] : tiles) {
        std::string hex;
        // The bytes must be read as unsigned: a negative char such as 0x89 would widen to ffffff89
        // and be cut to "ff" by the three-byte buffer.
        for (unsigned char c : bytes) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", c);
            hex += h;
        }
        // Turns the XYZ row into the TMS row: at zoom 5 row 11 is stored as 31 - 11 = 20.
        sql += "INSERT INTO tiles VALUES (" + std::to_string(t.z) + "," + std::to_string(t.x) +
               "," + std::to_string((1 << t.z) - 1 - t.y) + ",x'" + hex + "');";
    }
    Sql(path, sql);
}

// Other exception types pass through and fail the test, and "no error" matches none of the
// expected texts, so a source that opens by mistake is noticed too.
std::string ErrorOf(const std::function<void()>& open) {
    try {
        open();
    } catch (const TileSourceError& e) {
        return e.what();
    }
    return "no error";
}

// Column and row by the slippy-map formulas, for a check independent of the library's.
TileId TileAt(double lat, double lon, int z) {
    // log(tan + 1/cos) equals the asinh(tan) that TileRow uses. For 47.5, 8.45 at zoom 12 the
    // column is 188.45 / 360 * 4096 = 2144.1, so 2144, and the row comes to 1432. Nothing is
    // clamped, so positions must lie well inside the map.
    const double n = std::pow(2.0, z);
    const double r = lat * M_PI / 180;
    return {z, static_cast<int>((lon + 180) / 360 * n),
            static_cast<int>((1 - std::log(std::tan(r) + 1 / std::cos(r)) / M_PI) / 2 * n)};
}

}  // namespace

TEST(MapTiles, MbtilesServesItsTilesInXyzOrderWithinItsRange) {
    TempDir dir;
    const std::string path = dir.file("area.mbtiles");
    const TileId a = TileAt(47.5, 8.45, 12), b = TileAt(47.5, 8.45, 13);
    MakeMbtiles(path, {{a, PngOf(a)}, {b, PngOf(b)}},
                "INSERT INTO metadata VALUES ('format','png'),('minzoom','12'),('maxzoom','13'),"
                "('bounds','8.3,47.4,8.6,47.6'),('attribution','<b>Ours</b> &amp; theirs');");
    const auto reader = OpenMbtiles(path);
    EXPECT_EQ(reader->info().minZoom, 12);
    EXPECT_EQ(reader->info().maxZoom, 13);
    EXPECT_EQ(reader->info().attribution, "<b>Ours</b> &amp; theirs");  // the page escapes it
    EXPECT_EQ(reader->tile(a), PngOf(a));
    EXPECT_EQ(reader->tile(b), PngOf(b));
    // The same column, the row as TMS would count it: another tile.
    EXPECT_EQ(reader->tile({12, a.x, (1 << 12) - 1 - a.y}), std::nullopt);
    EXPECT_TRUE(TileInSource(reader->info(), a));
    EXPECT_FALSE(TileInSource(reader->info(), TileAt(47.5, 8.45, 11)));  // below the range
    EXPECT_FALSE(TileInSource(reader->info(), TileAt(47.5, 8.45, 14)));  // above it
    // At zoom 12 the bounds reach columns 2142 to 2145, while longitude 9.5 falls into column
    // 2156.
    EXPECT_FALSE(TileInSource(reader->info(), TileAt(47.5, 9.5, 12)));   // east of the bounds
    EXPECT_FALSE(TileInSource(reader->info(), TileAt(48.5, 8.5, 12)));   // north of them
    EXPECT_TRUE(TileInSource(reader->info(), TileAt(47.45, 8.35, 13)));  // inside, deeper
}

TEST(MapTiles, BadSourcesSayWhatIsWrong) {
    TempDir dir;
    { std::ofstream(dir.file("text.mbtiles")) << std::string(4096, 'x'); }
    Sql(dir.file("other.mbtiles"), "CREATE TABLE logs (id INTEGER);");
    Sql(dir.file("notiles.mbtiles"), "CREATE TABLE metadata (name TEXT, value TEXT);");
    // This file has no tiles either, yet the format is the error expected, so the format has to be
    // judged before the emptiness.
    MakeMbtiles(dir.file("vector.mbtiles"), {}, "INSERT INTO metadata VALUES ('format','pbf');");
    MakeMbtiles(dir.file("empty.mbtiles"), {}, "");
    // The zoom and column folders look right and only the file in them is no tile, so the folder
    // names alone must not make it a source.
    fs::create_directories(dir.path / "emptyfolder" / "3" / "4");
    { std::ofstream(dir.path / "emptyfolder" / "3" / "4" / "readme.txt") << "not a tile"; }
    const std::pair<std::string, std::string> cases[] = {
        {"text.mbtiles", "is not an SQLite file"},
        {"other.mbtiles", "has no MBTiles tables (tiles, metadata)"},
        {"notiles.mbtiles", "has no tiles table"},
        {"vector.mbtiles", "holds vector tiles (pbf), which the map cannot show"},
        {"empty.mbtiles", "holds no tiles"},
        {"missing.mbtiles", "does not exist"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { OpenMbtiles(dir.file(c.first)); }), c.second) << c.first;
    EXPECT_EQ(ErrorOf([&] { OpenTileFolder(dir.file("emptyfolder")); }),
              "holds no tiles (z/x/y.png or .jpg)");
    EXPECT_EQ(ErrorOf([&] { OpenTileFolder(dir.file("nofolder")); }), "does not exist");
    EXPECT_EQ(ErrorOf([&] { OpenTileFolder(dir.file("text.mbtiles")); }), "is not a folder");
}

TEST(MapTiles, SourcesThatVanishSaySo) {
    TempDir dir;
    const TileId t{5, 16, 11};
    MakeMbtiles(dir.file("a.mbtiles"), {{t, PngOf(t)}}, "");
    fs::create_directories(dir.path / "folder" / "5" / "16");
    std::ofstream(dir.path / "folder" / "5" / "16" / "11.jpg", std::ios::binary)
        << "\xff\xd8\xff jpeg";
    const auto file = OpenMbtiles(dir.file("a.mbtiles"));
    const auto folder = OpenTileFolder(dir.file("folder"));
    // The only zoom folder is "5", so both ends of the range must come from it.
    EXPECT_EQ(folder->info().minZoom, 5);
    EXPECT_EQ(folder->info().maxZoom, 5);
    EXPECT_EQ(TileImageType(*folder->tile(t)), "image/jpeg");
    // A tile that is not there gives no value, while a source that is not there throws, as checked
    // below.
    EXPECT_EQ(folder->tile({5, 16, 12}), std::nullopt);
    EXPECT_EQ(file->tile(t), PngOf(t));
    // Both readers are still open here. On POSIX systems a deleted file stays readable through an
    // open handle, so the loss has to be noticed by the reader.
    fs::remove(dir.file("a.mbtiles"));
    fs::remove_all(dir.path / "folder");
    EXPECT_EQ(ErrorOf([&] { file->tile(t); }), "has gone");
    EXPECT_EQ(ErrorOf([&] { folder->tile(t); }), "has gone");
}

TEST(MapTiles, ImageTypes) {
    EXPECT_EQ(TileImageType(kPng + "rest"), "image/png");
    EXPECT_EQ(TileImageType("\xff\xd8\xff\xe0"), "image/jpeg");
    // The length is given because the literal holds zero bytes; without it the string would end
    // after five bytes.
    EXPECT_EQ(TileImageType(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    EXPECT_EQ(TileImageType("<html>Not found</html>"), "");
    EXPECT_EQ(TileImageType(""), "");
}

// The area saved holds exactly the cached tiles that touch it, at every zoom cached, and reads
// back as a source; the cache's tiles stay readable without network for the report.
TEST(MapTiles, SavedAreaHoldsExactlyTheCachedTilesOfTheArea) {
    TempDir dir;
    const std::string url = "https://tiles.example/{z}/{x}/{y}.png";
    const std::string cachePath = TileCache::PathFor(dir.file("cache"), url);
    TileCache cache = TileCache::open(cachePath, url);
    const GeoBox area{8.50, 47.50, 8.53, 47.52};
    std::set<std::tuple<int, int, int>> inside;
    // Caches the area's tiles and a ring one tile wide around them. At zoom 14 the area covers
    // columns 8578 to 8580 and rows 5727 to 5729, so 9 of the 25 tiles stored belong to it. North
    // has the smaller row number, hence the loop from nw to se.
    for (int z : {10, 14, 16}) {
        const TileId nw = TileAt(area.north, area.west, z), se = TileAt(area.south, area.east, z);
        for (int x = nw.x - 1; x <= se.x + 1; ++x)
            for (int y = nw.y - 1; y <= se.y + 1; ++y) {
                cache.store({z, x, y}, {PngOf({z, x, y}), 1, "", ""});
                if (x >= nw.x && x <= se.x && y >= nw.y && y <= se.y) inside.insert({z, x, y});
            }
    }
    const AreaTiles plan = CachedTilesOfArea(cache, area);
    ASSERT_EQ(plan.tiles.size(), inside.size());
    int64_t bytes = 0;
    for (const auto& [z, x, y] : inside) bytes += static_cast<int64_t>(PngOf({z, x, y}).size());
    EXPECT_EQ(plan.bytes, bytes);

    const std::string out = dir.file("saved.mbtiles");
    ASSERT_EQ(SaveCachedArea(cache, area, out, "saved", "© Example"), "");
    std::set<std::tuple<int, int, int>> rows;
    // Reads the rows with plain SQLite, since a wrong row order made alike by the writer and the
    // reader would cancel out in the check through OpenMbtiles.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(out.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row FROM tiles", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int z = sqlite3_column_int(s, 0);
        // Back from TMS to XYZ: at zoom 14 stored row 10654 is 16383 - 10654 = 5729.
        rows.insert({z, sqlite3_column_int(s, 1), (1 << z) - 1 - sqlite3_column_int(s, 2)});
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(rows, inside);

    const auto saved = OpenMbtiles(out);
    // The range spans the lowest and highest zoom saved, although zooms such as 12 hold no tiles.
    EXPECT_EQ(saved->info().minZoom, 10);
    EXPECT_EQ(saved->info().maxZoom, 16);
    EXPECT_EQ(saved->info().attribution, "© Example");
    for (const auto& [z, x, y] : inside) EXPECT_EQ(saved->tile({z, x, y}), PngOf({z, x, y}));

    // The set is ordered by zoom, then column, then row, so this is a tile of zoom 10.
    const auto& [z, x, y] = *inside.begin();
    TileSourceChoice online;
    online.urlTemplate = url;
    EXPECT_EQ(ReadTile(online, {z, x, y}, dir.file("cache")), PngOf({z, x, y}));
    // Still a valid column at zoom 10, which has 1024, but one that was not cached: the answer is
    // none and nothing is fetched.
    EXPECT_EQ(ReadTile(online, {z, x + 100, y}, dir.file("cache")), std::nullopt);
    EXPECT_EQ(ReadTile({TileSourceChoice::Kind::Mbtiles, out, {}}, {z, x, y}, {}),
              PngOf({z, x, y}));

    // An area with nothing cached writes no file.
    EXPECT_NE(SaveCachedArea(cache, {100, 10, 100.1, 10.1}, dir.file("none.mbtiles"), "n", ""), "");
    EXPECT_FALSE(fs::exists(dir.file("none.mbtiles")));
}
