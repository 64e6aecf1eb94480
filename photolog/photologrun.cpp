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
std::string CheckOutputFile(const PhotoRunOptions& o, const std::vector<PhotoFile>& photos) {
    const QString target = QFileInfo(o.outputFile).canonicalFilePath();
    if (o.outputFile.isEmpty() || target.isEmpty()) return {};
    const std::string name = o.outputFile.toStdString();
    if (!o.logFile.isEmpty() && target == QFileInfo(o.logFile).canonicalFilePath())
        return name + ": this is the loaded log; choose another output file name";
    for (const PhotoFile& photo : photos)
        if (target == QFileInfo(photo.path).canonicalFilePath())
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
    if (timeColumn <= 0) {
        result.error =
            (logName.empty() ? std::string() : logName + ": ") + "the log has no \"time\" column";
        return result;
    }
    if (const std::string problem = PhotoFileProblem(o.photoPath); !problem.empty()) {
        result.error = o.photoPath.toStdString() + ": " + problem + "; choose a photo file";
        return result;
    }
    const PhotoTime chosen = ReadPhotoTime(o.photoPath, o.timeSource);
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
    std::vector<PhotoFile> files;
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
    for (int i = 0; i < result.files; ++i) {
        const PhotoFile& file = files[static_cast<size_t>(i)];
        const std::string name = PhotoName(file.path).toStdString();
        PhotoLogData record;
        std::string why;
        if (!file.nameIsUtf8) {
            why = "the name is not UTF-8";
        } else if (const PhotoTime t = ReadPhotoTime(file.path, o.timeSource); !t.value) {
            why = t.reason;
        } else if (interpolator) {
            PhotoPlacement placed = interpolator->GetPhotoLogData(record, *t.value + offset);
            result.error = std::move(placed.error);
            why = std::move(placed.skipReason);
        } else {
            result.error = matcher->GetPhotoLogData(record, *t.value + offset);
        }
        if (!result.error.empty()) return result;
        bool skip = !why.empty() || !record.matched;
        if (!skip && cb.addPhoto) {
            why = cb.addPhoto(std::move(record), name);
            skip = !why.empty();
        }
        if (skip) {
            say("File skipped: " + name + (why.empty() ? "" : " - " + why));
            ++result.skipped;
        } else {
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
