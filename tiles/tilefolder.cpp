/*
 * Serves map tiles from a folder tree of the form z/x/y with an image extension, through the
 * TileReader interface. The constructor scans the tree once to find the lowest and highest zoom
 * that hold a tile, and throws TileSourceError if there is none. tile() then builds the path from
 * the id and reads the file afresh at each call, so tiles added later within the tree are found
 * without a new scan.
 */
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "maptiles.h"
#include "platform.h"

namespace ts {
namespace {

// Also the order of preference in tile(): with both 5.png and 5.jpg present, the PNG is read. The
// comparison is case-sensitive.
constexpr const char* kExtensions[] = {".png", ".jpg", ".jpeg", ".webp"};

// The whole name has to be a number that is not negative, so "12" counts and "12a" or "tmp" does
// not.
std::optional<int> Number(const std::string& name) {
    int v = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    if (ec != std::errc() || end != name.data() + name.size() || v < 0) return std::nullopt;
    return v;
}

// Whether the zoom folder holds a tile in any of its column folders.
bool HoldsTile(const std::filesystem::path& zoom) {
    // With an error code given, a folder that cannot be opened is walked as if empty instead of
    // throwing.
    std::error_code ec;
    for (const auto& column : std::filesystem::directory_iterator(zoom, ec)) {
        if (!Number(column.path().filename().string()) || !column.is_directory(ec)) continue;
        for (const auto& file : std::filesystem::directory_iterator(column.path(), ec)) {
            const std::string ext = file.path().extension().string();
            for (const char* e : kExtensions)
                if (ext == e && Number(file.path().stem().string())) return true;
        }
    }
    return false;
}

class FolderReader : public TileReader {
  public:
    explicit FolderReader(const std::string& path) : path_(path), root_(os::PathOf(path)) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root_, ec)) {
            if (std::filesystem::exists(root_, ec)) throw TileSourceError("is not a folder");
            throw TileSourceError("does not exist");
        }
        // Start values outside the valid range: any zoom found replaces both, and high still being
        // -1 afterwards means that none was.
        int low = kMaxTileZoom + 1, high = -1;
        for (const auto& zoom : std::filesystem::directory_iterator(root_, ec)) {
            const auto z = Number(zoom.path().filename().string());
            // The folder search comes last because it reads the disk; it stops at the first tile.
            // Gaps between the lowest and highest zoom are not recorded.
            if (!z || *z > kMaxTileZoom || !zoom.is_directory(ec) || !HoldsTile(zoom.path()))
                continue;
            low = std::min(low, *z);
            high = std::max(high, *z);
        }
        if (high < 0) throw TileSourceError("holds no tiles (z/x/y.png or .jpg)");
        info_.minZoom = low;
        info_.maxZoom = high;
    }

    const TileSourceInfo& info() const override { return info_; }

    std::optional<std::string> tile(TileId id) override {
        std::error_code ec;
        // Tells a folder that has vanished, which is an error, from a single tile that is missing,
        // which is just none.
        if (!std::filesystem::is_directory(root_, ec)) throw TileSourceError("has gone");
        const std::filesystem::path base =
            root_ / std::to_string(id.z) / std::to_string(id.x) / std::to_string(id.y);
        for (const char* ext : kExtensions) {
            std::filesystem::path file = base;
            // += appends to the file name; /= would start a new path component.
            file += ext;
            std::ifstream in(file, std::ios::binary);
            if (!in) continue;
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        return std::nullopt;
    }

  private:
    std::string path_;
    std::filesystem::path root_;
    TileSourceInfo info_;
};

}  // namespace

std::unique_ptr<TileReader> OpenTileFolder(const std::string& path) {
    return std::make_unique<FolderReader>(path);
}

}  // namespace ts
