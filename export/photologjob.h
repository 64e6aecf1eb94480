#pragma once
// One photo log from start to file, the same for the window and the tool: the writer started,
// the photo run, then the write stage. A stopped run writes what it placed where its format
// does (KML); a cancelled one writes no photo log at all and says so.
#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "logtable.h"
#include "mapmarks.h"
#include "photologrun.h"
#include "photologwriter.h"

namespace ts {

struct PhotoLogJobOptions {
    // The run; its output file and height are the job's own, from the fields below.
    PhotoRunOptions run;
    PhotoLogFormat format = PhotoLogFormat::Agisoft;
    // The photo log's name as local bytes: absolute, or in the chosen photo's folder.
    std::string outputName = "photolog.txt";
};

// Read by the run after every photo; set from any thread.
struct PhotoLogJobControl {
    std::atomic<bool> stop{false};       // the run ends after its photo (Escape)
    std::atomic<bool> cancelled{false};  // and nothing is written (Cancel, closing the dialog)
    void cancel() {
        cancelled = true;
        stop = true;
    }
};

struct PhotoLogJobCallbacks {
    std::function<void()> clearMessages;
    std::function<void(const std::string& line)> message;
    std::function<void(const QString& folder)> folderCollected;
    std::function<void(int done, int total)> progress;
};

struct PhotoLogJobResult {
    PhotoRunResult run;
    std::string error;  // the run's or the writer's; empty: written, or cancelled
    bool cancelled = false;
    std::vector<PhotoMark> placed;  // where the photos in the photo log were taken
};

// "Cancelled: N of M photos done; no photo log written"
std::string CancelledText(const PhotoRunResult& run);

PhotoLogJobResult RunPhotoLogJob(const LogTable& table, PhotoLogJobOptions options,
                                 const PhotoLogJobCallbacks& callbacks,
                                 const PhotoLogJobControl& control);

}  // namespace ts
