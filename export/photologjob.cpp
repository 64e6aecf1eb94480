/*
 * Takes one photo log from its options to its file. The run hands each photo to addPhoto, which
 * passes it to the writer and notes where it was taken. Afterwards the outcome is settled in a
 * fixed order: an error of the run, then a cancel, then the writer's finish.
 */
#include "photologjob.h"

#include <QFile>
#include <optional>

#include "geotagcopy.h"
#include "numbertext.h"
#include "photofiles.h"

namespace ts {

// Skipped photos count as done: 3 added and 2 skipped of 10 read "5 of 10".
std::string CancelledText(const PhotoRunResult& run) {
    return "Cancelled: " + IntToText(run.added + run.skipped) + " of " + IntToText(run.files) +
           " photos done; no photo log written";
}

PhotoLogJobResult RunPhotoLogJob(const LogTable& table, PhotoLogJobOptions o,
                                 const PhotoLogJobCallbacks& cb,
                                 const PhotoLogJobControl& control) {
    PhotoLogJobResult job;
    const std::string fileName = PhotoLogFileName(o.run.photoPath, o.outputName);
    // For KML the writer changes the extension, so the run is given the name the file will really
    // have.
    o.run.outputFile =
        QFile::decodeName(PhotoLogWriter::outputFileName(fileName, o.format).c_str());
    PhotoLogWriter writer(o.format, o.run.height);
    const auto say = [&cb](const std::string& line) {
        if (cb.message) cb.message(line);
    };

    PhotoRunCallbacks run;
    run.clearMessages = cb.clearMessages;
    run.message = cb.message;
    run.folderCollected = cb.folderCollected;
    run.progress = cb.progress;
    run.addPhoto = [&writer, &job](PhotoLogData&& record, const std::string& name) {
        // Read before the record is moved into the writer.
        const std::optional<GeotagPoint> at = GeotagPointOf(record);
        std::string refused = writer.add(std::move(record), name);
        if (refused.empty() && at) job.placed.push_back({at->latitude, at->longitude, name});
        return refused;
    };
    job.run = RunPhotoLog(table, o.run, run, control.stop);

    // The write stage.
    if (!job.run.error.empty()) {
        job.error = job.run.error;
    } else if (control.cancelled) {
        // cancel() sets this flag before stop, so a run that ended on its stop finds it set here.
        // The marks go because no file will hold these photos.
        job.cancelled = true;
        job.placed.clear();
        say(CancelledText(job.run));
    } else {
        job.error = writer.finish(fileName, job.run.aborted, say);
    }
    return job;
}

}  // namespace ts
