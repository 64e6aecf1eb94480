#include "kmlcommand.h"

#include "manylogs.h"
#include "trackkmlwriter.h"

namespace ts {

int RunKmlCommand(const std::string& logPath, PipelineOptions pipeline,
                  const KmlCommandOptions& options, std::ostream& out, std::ostream& err) {
    TrackKmlOptions kml;
    kml.extrude = options.extrude;
    std::string path = options.output;
    auto target = AtomicFile::Target::FollowLinks;
    if (path.empty()) {
        const TrackKmlPath own = PrivateTrackKmlPath();
        if (!own.error.empty()) {
            err << own.error << "\n";
            return 1;
        }
        path = own.path;
        target = AtomicFile::Target::ReplaceName;
    }
    // The track goes into the file while the log is read, so its rows need not be kept.
    TrackKmlFile file(path, target, logPath, kml, options.rawGps);
    if (TrackKmlFile::canWriteDuringLoad(path)) {
        pipeline.keepRows = false;
        file.hookInto(pipeline.load);
    }
    const LoadedLog log = RunLoadPipeline(logPath, pipeline);
    if (!ReportLoad(log, logPath, err)) return 1;
    const std::string error =
        file.finish(log.load.table, log.load.rowsHandedOn, log.useRawGpsAvailable);
    if (!error.empty()) {
        err << error << "\n";
        return 1;
    }
    out << path << "\n";
    return 0;
}

}  // namespace ts
