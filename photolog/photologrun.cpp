#include "photologrun.h"

#include <QFileInfo>
#include <optional>

#include "datetimevalue.h"
#include "photofiles.h"
#include "photointerpolator.h"
#include "photomatcher.h"
#include "textutil.h"

namespace ts {
namespace {

// The photo log replaces its file: never let that file be a photo or the log itself.
std::string CheckOutputFile(const PhotoRunOptions& o, const QStringList& photos) {
    const QString target = QFileInfo(o.outputFile).canonicalFilePath();
    if (o.outputFile.isEmpty() || target.isEmpty()) return {};
    const std::string name = o.outputFile.toStdString();
    if (!o.logFile.isEmpty() && target == QFileInfo(o.logFile).canonicalFilePath())
        return name + ": this is the loaded log; choose another output file name";
    for (const QString& photo : photos)
        if (target == QFileInfo(photo).canonicalFilePath())
            return name + ": this is one of the photos; choose another output file name";
    return {};
}

}  // namespace

PhotoRunResult RunPhotoLog(const LogTable& table, const PhotoRunOptions& o,
                           const PhotoRunCallbacks& cb, const std::atomic<bool>& abort) {
    PhotoRunResult result;
    const std::string logName = o.logFile.toStdString();
    const auto say = [&](const std::string& line) {
        if (cb.message) cb.message(line);
    };

    const int timeColumn = table.findColumn("time");
    const PhotoTime chosen = ReadPhotoTime(o.photoPath, o.timeSource);
    if (timeColumn <= 0) {
        result.error =
            (logName.empty() ? std::string() : logName + ": ") + "the log has no \"time\" column";
        return result;
    }
    // An unreadable file time counts as 0; without its EXIF time the photo anchors nothing.
    if (!chosen.value && o.timeSource == PhotoTimeSource::Exif) {
        result.error = o.photoPath.toStdString() + ": " + chosen.reason +
                       "; the chosen photo needs its EXIF original time";
        return result;
    }
    const double chosenTime = chosen.value.value_or(0.0);
    const std::string_view anchorCell = table.cell(timeColumn, o.anchorRow);
    const auto anchorTime =
        o.interpolate ? ReadGpsDateTimeWithFraction(anchorCell) : ReadGpsDateTime(anchorCell);
    if (!anchorTime) {
        result.error = UnreadableTimeText(logName, o.anchorRow, anchorCell);
        return result;
    }
    const double offset = *anchorTime - chosenTime;

    const QString folder = PhotoFolder(o.photoPath);
    if (cb.clearMessages) cb.clearMessages();
    say("Using Path: " + folder.toStdString());
    QStringList files;
    CollectPhotoFiles(folder, files);
    if (cb.folderCollected) cb.folderCollected(folder);
    result.files = static_cast<int>(files.size());
    say(IntToText(result.files) + " files found.\n");
    result.error = CheckOutputFile(o, files);
    if (!result.error.empty()) return result;

    if (cb.progress) cb.progress(0, result.files);
    SortPhotoFiles(files);
    say("Gathering data. Please wait... (Press ESC to abort)");

    std::optional<PhotoMatcher> matcher;
    std::optional<PhotoInterpolator> interpolator;
    if (o.interpolate)
        interpolator.emplace(table, logName, o.maxGapSeconds);
    else
        matcher.emplace(table, logName);
    double photoTime = 0;  // an unreadable file time keeps the previous photo's
    for (int i = 0; i < result.files; ++i) {
        const QString& path = files[i];
        const PhotoTime t = ReadPhotoTime(path, o.timeSource);
        if (t.value) photoTime = *t.value;
        PhotoLogData record;
        std::string why = t.value || o.timeSource == PhotoTimeSource::File ? "" : t.reason;
        if (why.empty()) {
            if (interpolator) {
                PhotoPlacement placed = interpolator->GetPhotoLogData(record, photoTime + offset);
                result.error = std::move(placed.error);
                why = std::move(placed.skipReason);
            } else {
                result.error = matcher->GetPhotoLogData(record, photoTime + offset);
            }
            if (!result.error.empty()) return result;
        }
        const std::string name = PhotoName(path).toStdString();
        if (!why.empty() || record.Latitude == "0") {
            say("File skipped: " + name + (why.empty() ? "" : " - " + why));
            ++result.skipped;
        } else {
            if (cb.addPhoto) cb.addPhoto(std::move(record), name);
            ++result.added;
        }
        if (cb.progress) cb.progress(i + 1, result.files);
        if (abort.load()) {
            result.aborted = true;
            break;
        }
    }
    if (result.aborted) say("STOPPED: User canceled operation");
    return result;
}

}  // namespace ts
