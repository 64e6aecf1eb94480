#pragma once
// The track as a KML file for Google Earth: one placemark with a time-stamped gx:Track,
// one when/coord/angles group per track point in table order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "atomicfile.h"
#include "logloader.h"
#include "logtable.h"

namespace ts {

struct TrackKmlOptions {
    // "Connect altitude to ground in GE": a curtain to the ground and a thinner line.
    bool extrude = false;
    // "Use raw GPS altitude" checked and available: heights from ele_raw, not the altimeter.
    bool rawGpsAltitude = false;
    std::string iconHref =
        "https://earth.google.com/images/kml-icons/track-directional/track-0.png";
    std::string kmlNamespace = "http://www.opengis.net/kml/2.2";
    std::string gxNamespace = "http://www.google.com/kml/ext/2.2";
};

struct TrackKmlPath {
    std::string path;   // "~trackscopedata.kml" in the user's private folder
    std::string error;  // no private folder could be made
};
// The Google Earth file's place; the folder is made when missing.
TrackKmlPath PrivateTrackKmlPath();

using KmlSink = std::function<void(std::string_view)>;

// The file text in three steps, so that rows can come while a log is still being read.
class TrackKmlLines {
  public:
    TrackKmlLines(std::string_view logPath, TrackKmlOptions options, KmlSink out);
    ~TrackKmlLines();
    // Up to the track points: the columns are looked up in row 0, the snippet is row 1's time.
    void head(const LogTable& table);
    // Rows [from, to) of `table`, whose columns are those of the head's table.
    void rows(const LogTable& table, int from, int to);
    void tail();

  private:
    struct Columns;
    std::string logPath_;
    TrackKmlOptions options_;
    KmlSink out_;
    std::unique_ptr<Columns> columns_;
};

// The file text, line by line with CR LF ends. `logPath`: the flight log, only its name is used.
void WriteTrackKml(const LogTable& table, std::string_view logPath, const TrackKmlOptions& options,
                   const KmlSink& out);

// Writes the file whole or not at all. Empty result: written; otherwise the error text.
// `target`: ReplaceName for the private file, which is never written through a link or FIFO.
std::string WriteTrackKml(const LogTable& table, std::string_view logPath,
                          const TrackKmlOptions& options, const std::string& path,
                          AtomicFile::Target target = AtomicFile::Target::FollowLinks);

// True when the header names a column "ele_raw": the raw GPS altitude is available.
bool HasRawGpsColumn(const LogTable& header);

// `kml -o FILE`: the track goes into the file while the log loads, so its rows need not be
// kept. Whole or not at all, as every output file; a load that starts over writes it anew.
class TrackKmlFile {
  public:
    // `rawGps`: the raw GPS altitude is wanted, used when the log has it.
    TrackKmlFile(std::string path, AtomicFile::Target target, std::string logPath,
                 TrackKmlOptions options, bool rawGps);
    ~TrackKmlFile();
    TrackKmlFile(const TrackKmlFile&) = delete;
    TrackKmlFile& operator=(const TrackKmlFile&) = delete;

    // A device or FIFO cannot take back what a load that starts over wrote.
    static bool canWriteDuringLoad(const std::string& path);
    // Sets LoadOptions::rowsDone to write into this file.
    void hookInto(LoadOptions& options);
    // After a load that succeeded: the end of the file, or, when the rows were not all handed
    // on, the file anew from `table`. Empty result: written; otherwise the error text.
    std::string finish(const LogTable& table, bool rowsHandedOn, bool rawGpsAvailable);

  private:
    void rowsDone(const LogTable& table, int from, int to);

    std::string path_;
    AtomicFile::Target target_;
    std::string logPath_;
    TrackKmlOptions options_;
    bool rawGps_;
    std::optional<AtomicFile> file_;
    KmlSink sink_ = [this](std::string_view s) { file_->write(s); };
    std::unique_ptr<TrackKmlLines> lines_;
    bool openFailed_ = false;
};

}  // namespace ts
