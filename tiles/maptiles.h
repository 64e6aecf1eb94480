#pragma once
// Map tiles without a window: the sources the map and the flight report draw from (an
// MBTiles file, a folder of z/x/y tiles, the cache of the online tiles), each read through
// one interface, and the tile arithmetic they share. Tiles are named as the map names them
// (XYZ: row 0 at the north); MBTiles' own row order is this reader's business.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ts {

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileId&, const TileId&) = default;
    friend auto operator<=>(const TileId&, const TileId&) = default;
};

// Degrees: west and east longitude, south and north latitude.
struct GeoBox {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};

// The deepest zoom any source may have; the map asks for no deeper tile.
inline constexpr int kMaxTileZoom = 22;

struct TileSourceInfo {
    int minZoom = 0;
    int maxZoom = kMaxTileZoom;
    std::optional<GeoBox> bounds;  // none: the whole world
    std::string attribution;       // plain text, shown as text
};

// What is wrong with a source, as a sentence part after its name: "is not an SQLite file".
struct TileSourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "image/png", "image/jpeg" or "image/webp" from the bytes' signature; empty for anything else.
std::string_view TileImageType(std::string_view bytes);

// The tile column and row (XYZ) that hold the position at zoom z, clamped into the world.
int TileColumn(double lon, int z);
int TileRow(double lat, int z);
// Whether the source can have the tile: inside its zoom range and touching its bounds.
bool TileInSource(const TileSourceInfo& info, TileId tile);

class TileReader {
  public:
    virtual ~TileReader() = default;
    virtual const TileSourceInfo& info() const = 0;
    // The tile's bytes as stored (not checked to be an image); none when the source has no
    // such tile. Throws TileSourceError when the source itself has gone or cannot be read.
    virtual std::optional<std::string> tile(TileId id) = 0;
};

// An MBTiles 1.3 file (tables or views `tiles` and `metadata`). Throws TileSourceError.
std::unique_ptr<TileReader> OpenMbtiles(const std::string& path);
// A folder of z/x/y.png (or .jpg, .jpeg, .webp) tiles. Throws TileSourceError.
std::unique_ptr<TileReader> OpenTileFolder(const std::string& path);

// Where the map's tiles come from, as the settings name it.
struct TileSourceChoice {
    enum class Kind { Online, Mbtiles, Folder };
    Kind kind = Kind::Online;
    std::string path;         // the MBTiles file or the tile folder
    std::string urlTemplate;  // online: the server's {z}/{x}/{y} address
};

// A reader of the choice for drawing without network: an offline source as it is, an online
// one through its cache of tiles seen (nothing is fetched). Throws TileSourceError.
std::unique_ptr<TileReader> OpenTileReader(const TileSourceChoice& choice,
                                           const std::string& cacheFolder);
// One tile of the choice, or none (missing, out of range, the source unreadable).
std::optional<std::string> ReadTile(const TileSourceChoice& choice, TileId id,
                                    const std::string& cacheFolder);

}  // namespace ts
