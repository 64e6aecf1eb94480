#pragma once
// A photo run: every photo in the chosen photo's folder is placed by its time (file time or
// EXIF original time), shifted by the offset that the anchor row gives the chosen photo, and
// matched against the log: to the second, or between two track points. Every entry listed is
// either placed or skipped with its reason; only regular files are read.
// The run goes in stages: check, anchor, collect, copies, place. The caller starts the output
// before the run and writes it afterwards (export/photologjob does both).
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logtable.h"
#include "photofiles.h"
#include "photologdata.h"
#include "photoplacer.h"
#include "phototime.h"

namespace ts {

struct PhotoRunOptions {
    QString photoPath;   // the chosen photo; its folder is the photo folder
    int anchorRow = 1;   // the log-table row at which the chosen photo was taken
    QString outputFile;  // the photo log that will be written: never a photo, never the log
    QString logFile;     // the loaded log, named in error texts
    PhotoTimeSource timeSource = PhotoTimeSource::File;
    // Off: a photo takes the first row of its second. On: the anchor and the track times keep
    // their fractions, and a photo between two points at most `maxGapSeconds` apart gets
    // values interpolated in time.
    bool interpolate = false;
    double maxGapSeconds = 10;
    // The height the output writes: with Sea the run says when the log gives no such height.
    PhotoHeight height = PhotoHeight::Baro;
    // Not empty: every photo the output takes is also copied to this folder (absolute, or in
    // the photo folder) with its position in GPS tags, which carry the height above sea level.
    QString geotagFolder;
};

struct PhotoRunCallbacks {
    std::function<void()> clearMessages;  // once the anchor is known, before the first line
    std::function<void(const std::string& line)> message;  // one line of the run's messages
    std::function<void(const QString& folder)> folderCollected;
    // (0, total) once the photos are listed, then (i + 1, total) after photo i.
    std::function<void(int done, int total)> progress;
    // A matched photo, in sorted order. Returns why the output cannot take it (the photo is
    // then skipped with that reason), or nothing.
    std::function<std::string(PhotoLogData&& record, const std::string& photoName)> addPhoto;
};

// The skipped photos by why, for the summary at the end of the run's messages.
struct SkipCounts {
    int beforeFirst = 0;
    int afterLast = 0;
    int inGap = 0;
    int noExifTime = 0;
    int other = 0;
};

struct PhotoRunResult {
    bool aborted = false;
    std::string error;  // empty: the run ended normally or by the abort flag
    int files = 0;
    int added = 0;
    int skipped = 0;
    SkipCounts skips;
    int copies = 0;        // geotagged copies written
    int copyFailures = 0;  // photos placed whose copy failed (each named in the messages)
};

// "N photos placed, M skipped (K before the first point, ...)": the skip reasons that occurred.
std::string PhotoRunSummary(const PhotoRunResult& result, double maxGapSeconds);

// The abort flag is read after every photo; a run always handles at least its first photo.
PhotoRunResult RunPhotoLog(const LogTable& table, const PhotoRunOptions& options,
                           const PhotoRunCallbacks& callbacks, const std::atomic<bool>& abort);

// The steps of the stages that read no file, for the run and its tests.

// Anchor: the offset from a photo's time to the log's GPS time, by the chosen photo's time and
// the anchor row's; or the error that ends the run before anything is listed.
struct RunAnchor {
    double offset = 0;
    std::string error;
};
RunAnchor AnchorRun(const LogTable& table, const PhotoRunOptions& options, const PhotoTime& chosen);

// Place: what became of one photo.
struct PhotoOutcome {
    PhotoLogData record;  // the photo's values when placed
    std::string error;    // ends the run
    std::string why;      // why it was skipped; may be empty, as for a time no row has
    SkipKind kind = SkipKind::Other;
    bool noExifTime = false;
    bool placed() const { return error.empty() && why.empty() && record.matched; }
};

// The photo's time as the run reads it: none, with the reason, for a name that is not UTF-8,
// since such a file cannot be opened by its name.
PhotoTime ReadRunPhotoTime(const PhotoFile& file, PhotoTimeSource source);
// The photo at its time plus the anchor's offset, placed by either placer.
PhotoOutcome PlacePhoto(const PhotoPlacer& placer, const PhotoTime& time, double offset);
// "File skipped: NAME" with the reason when there is one.
std::string SkippedLine(const std::string& name, const PhotoOutcome& outcome);
// Counts the photo as placed or skipped (by why) in the result.
void CountOutcome(PhotoRunResult& result, const PhotoOutcome& outcome);

// The run's last lines: the stop, the copies written to `copiesFolder` (when copies were
// asked for), the summary.
std::vector<std::string> ClosingLines(const PhotoRunResult& result,
                                      const std::optional<std::string>& copiesFolder,
                                      double maxGapSeconds);

}  // namespace ts
