#include "photologrun.h"

#include <QFileInfo>
#include <deque>
#include <memory>
#include <optional>

#include "datetimevalue.h"
#include "geotagcopy.h"
#include "numberpattern.h"
#include "numbertext.h"
#include "photofiles.h"
#include "photointerpolator.h"
#include "photomatcher.h"
#include "seaheight.h"
#include "workqueue.h"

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

std::string Count(int n, const char* one, const char* many) {
    return IntToText(n) + " " + (n == 1 ? one : many);
}

void CountSkip(SkipCounts& counts, SkipKind kind) {
    switch (kind) {
        case SkipKind::BeforeFirst:
            ++counts.beforeFirst;
            break;
        case SkipKind::AfterLast:
            ++counts.afterLast;
            break;
        case SkipKind::InGap:
            ++counts.inGap;
            break;
        case SkipKind::Other:
            ++counts.other;
            break;
    }
}

// Each copy waits mostly for its sync to the disk: many at a time keep the disk busy, and the
// threads cost next to no CPU.
constexpr unsigned kCopyThreads = 16;
constexpr size_t kCopiesInFlight = 16;

// Geotagged copies written on threads of their own, reported in the photos' order.
class CopyJobs {
  public:
    CopyJobs(const GeotagCopier& copier, PhotoRunResult& result,
             std::function<void(const std::string&)> say)
        : copier_(copier), result_(result), say_(std::move(say)), queue_(kCopyThreads) {}
    ~CopyJobs() { settle(0); }
    CopyJobs(const CopyJobs&) = delete;
    CopyJobs& operator=(const CopyJobs&) = delete;

    void add(const QString& path, const std::string& name, std::optional<GeotagPoint> point) {
        // Once one copy has failed for space, each is written alone.
        auto job = std::make_shared<Job>(Job{path, name, point, oneAtATime_, {}});
        if (!point) {
            job->result.error = "its position is not a number";
            pending_.push_back({0, job});
        } else {
            pending_.push_back({queue_.submit([job, this] { write(*job); }), job});
        }
        settle(oneAtATime_ ? 0 : kCopiesInFlight);
    }

    // Reports the oldest copies until at most `keep` are left.
    void settle(size_t keep) {
        for (; pending_.size() > keep; pending_.pop_front()) {
            const auto& [ticket, job] = pending_.front();
            if (ticket) queue_.waitFor(ticket);
            if (job->result.outOfSpace && !job->alone) {
                // Copies written side by side fill a nearly full disk together where one at a
                // time would fit: once the others are through (written, or their temporary
                // files gone), they go one at a time, this one again first.
                queue_.waitAll();
                oneAtATime_ = true;
                write(*job);
            }
            for (const std::string& note : job->result.notes)
                say_("Geotagged copy: " + job->name + " - " + note);
            if (job->result.error.empty()) {
                ++result_.copies;
            } else {
                say_("No geotagged copy: " + job->name + " - " + job->result.error);
                ++result_.copyFailures;
            }
        }
    }

  private:
    struct Job {
        QString path;
        std::string name;
        std::optional<GeotagPoint> point;
        bool alone = false;
        GeotagCopyResult result;
    };
    void write(Job& job) const { job.result = copier_.copy(job.path, job.name, *job.point); }

    const GeotagCopier& copier_;
    PhotoRunResult& result_;
    std::function<void(const std::string&)> say_;
    WorkQueue queue_;
    std::deque<std::pair<WorkQueue::Ticket, std::shared_ptr<Job>>> pending_;
    bool oneAtATime_ = false;
};

}  // namespace

std::string PhotoRunSummary(const PhotoRunResult& r, double maxGapSeconds) {
    const std::string gap = DecimalPoint(FormatPattern(maxGapSeconds, "##0.###"));
    const std::pair<int, std::string> parts[] = {
        {r.skips.beforeFirst, "before the first point"},
        {r.skips.afterLast, "after the last"},
        {r.skips.inGap, "in gaps longer than " + gap + " s"},
        {r.skips.noExifTime, "without EXIF time"},
        {r.skips.other, "for other reasons"},
    };
    std::string why;
    for (const auto& [n, text] : parts)
        if (n > 0) why += (why.empty() ? "" : ", ") + IntToText(n) + " " + text;
    return Count(r.added, "photo", "photos") + " placed, " + IntToText(r.skipped) + " skipped" +
           (why.empty() ? "" : " (" + why + ")");
}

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
    std::optional<GeotagCopier> copier;
    if (!o.geotagFolder.isEmpty()) {
        copier.emplace(o.geotagFolder, folder);
        result.error = copier->prepare();
        if (!result.error.empty()) return result;
    }

    if (cb.progress) cb.progress(0, result.files);
    SortPhotoFiles(files);
    say("Gathering data. Please wait... (Press ESC to abort)");

    std::optional<CopyJobs> copies;
    if (copier) copies.emplace(*copier, result, say);
    const SeaLevelReference sea = FindSeaLevelReference(table);
    if (!sea.offset && (o.height == PhotoHeight::Sea || copier))
        say("No heights above sea level: " + sea.problem);
    std::optional<PhotoMatcher> matcher;
    std::optional<PhotoInterpolator> interpolator;
    if (o.interpolate)
        interpolator.emplace(table, logName, o.maxGapSeconds, sea.offset);
    else
        matcher.emplace(table, logName, sea.offset);
    for (int i = 0; i < result.files; ++i) {
        const PhotoFile& file = files[static_cast<size_t>(i)];
        const std::string name = PhotoName(file.path).toStdString();
        PhotoLogData record;
        std::string why;
        SkipKind kind = SkipKind::Other;
        bool noExifTime = false;
        if (!file.nameIsUtf8) {
            why = "the name is not UTF-8";
        } else if (const PhotoTime t = ReadPhotoTime(file.path, o.timeSource); !t.value) {
            why = t.reason;
            noExifTime = t.noExifTime;
        } else if (interpolator) {
            PhotoPlacement placed = interpolator->GetPhotoLogData(record, *t.value + offset);
            result.error = std::move(placed.error);
            why = std::move(placed.skipReason);
            kind = placed.skipKind;
        } else {
            result.error = matcher->GetPhotoLogData(record, *t.value + offset);
            if (!record.matched) kind = matcher->skipKind(*t.value + offset);
        }
        if (!result.error.empty()) return result;
        bool skip = !why.empty() || !record.matched;
        std::optional<GeotagPoint> point;
        if (!skip && copier) point = GeotagPointOf(record);
        if (!skip && cb.addPhoto) {
            why = cb.addPhoto(std::move(record), name);
            skip = !why.empty();
        }
        if (skip) {
            say("File skipped: " + name + (why.empty() ? "" : " - " + why));
            ++result.skipped;
            if (noExifTime)
                ++result.skips.noExifTime;
            else
                CountSkip(result.skips, kind);
        } else {
            ++result.added;
            if (copies) copies->add(file.path, name, point);
        }
        if (cb.progress) cb.progress(i + 1, result.files);
        if (abort.load()) {
            result.aborted = true;
            break;
        }
    }
    if (copies) copies->settle(0);
    if (result.aborted) say("STOPPED: User canceled operation");
    if (copier)
        say("Geotagged copies: " + IntToText(result.copies) + " written to " +
            copier->folder().toStdString() +
            (result.copyFailures > 0 ? ", " + IntToText(result.copyFailures) + " failed" : ""));
    say(PhotoRunSummary(result, o.maxGapSeconds));
    return result;
}

}  // namespace ts
