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

namespace {

// The run's stages, in order. Each ends the run with result.error, or hands on what the next
// one needs; every message goes out in the order the stages run.
class PhotoRun {
  public:
    PhotoRun(const LogTable& table, const PhotoRunOptions& o, const PhotoRunCallbacks& cb,
             const std::atomic<bool>& abort)
        : table_(table), o_(o), cb_(cb), abort_(abort), logName_(o.logFile.toStdString()) {}

    PhotoRunResult run() {
        if (check() && anchor() && collect() && copies()) place();
        return std::move(result_);
    }

  private:
    void say(const std::string& line) const {
        if (cb_.message) cb_.message(line);
    }
    // Keeps the error that ends the run; true when there is none.
    bool ok(std::string error) {
        result_.error = std::move(error);
        return result_.error.empty();
    }

    // The log has times, and the chosen photo is a file to read.
    bool check() {
        if (table_.findColumn("time") <= 0)
            return ok((logName_.empty() ? std::string() : logName_ + ": ") +
                      "the log has no \"time\" column");
        if (const std::string problem = PhotoFileProblem(o_.photoPath); !problem.empty())
            return ok(o_.photoPath.toStdString() + ": " + problem + "; choose a photo file");
        return true;
    }

    bool anchor() {
        const RunAnchor a = AnchorRun(table_, o_, ReadPhotoTime(o_.photoPath, o_.timeSource));
        offset_ = a.offset;
        return ok(a.error);
    }

    // The photo folder listed and sorted; the output is none of its photos, nor the log.
    bool collect() {
        folder_ = PhotoFolder(o_.photoPath);
        if (cb_.clearMessages) cb_.clearMessages();
        say("Using Path: " + folder_.toStdString());
        CollectPhotoFiles(folder_, files_);
        if (cb_.folderCollected) cb_.folderCollected(folder_);
        result_.files = static_cast<int>(files_.size());
        say(IntToText(result_.files) + " files found.\n");
        if (!ok(CheckOutputFile(o_, files_))) return false;
        SortPhotoFiles(files_);
        return true;
    }

    // The copies' folder can take them, before the first photo.
    bool copies() {
        if (o_.geotagFolder.isEmpty()) return true;
        copier_.emplace(o_.geotagFolder, folder_);
        return ok(copier_->prepare());
    }

    void place() {
        if (cb_.progress) cb_.progress(0, result_.files);
        say("Gathering data. Please wait... (Press ESC to abort)");
        const auto sayLine = [this](const std::string& line) { say(line); };
        std::optional<CopyJobs> copyJobs;
        if (copier_) copyJobs.emplace(*copier_, result_, sayLine);
        const SeaLevelReference sea = FindSeaLevelReference(table_);
        if (!sea.offset && (o_.height == PhotoHeight::Sea || copier_))
            say("No heights above sea level: " + sea.problem);
        const std::unique_ptr<PhotoPlacer> placer =
            MakePhotoPlacer(table_, logName_, o_.interpolate, o_.maxGapSeconds, sea.offset);
        for (int i = 0; i < result_.files; ++i) {
            const PhotoFile& file = files_[static_cast<size_t>(i)];
            const std::string name = PhotoName(file.path).toStdString();
            PhotoOutcome outcome =
                PlacePhoto(*placer, ReadRunPhotoTime(file, o_.timeSource), offset_);
            if (!outcome.error.empty()) {
                result_.error = std::move(outcome.error);
                return;
            }
            std::optional<GeotagPoint> point;
            if (outcome.placed()) {
                if (copier_) point = GeotagPointOf(outcome.record);
                // Moving the record's texts out keeps its `matched`.
                if (cb_.addPhoto) outcome.why = cb_.addPhoto(std::move(outcome.record), name);
            }
            if (!outcome.placed()) say(SkippedLine(name, outcome));
            CountOutcome(result_, outcome);
            if (outcome.placed() && copyJobs) copyJobs->add(file.path, name, point);
            if (cb_.progress) cb_.progress(i + 1, result_.files);
            if (abort_.load()) {
                result_.aborted = true;
                break;
            }
        }
        if (copyJobs) copyJobs->settle(0);
        const std::optional<std::string> copiesFolder =
            copier_ ? std::optional(copier_->folder().toStdString()) : std::nullopt;
        for (const std::string& line : ClosingLines(result_, copiesFolder, o_.maxGapSeconds))
            say(line);
    }

    const LogTable& table_;
    const PhotoRunOptions& o_;
    const PhotoRunCallbacks& cb_;
    const std::atomic<bool>& abort_;
    const std::string logName_;
    PhotoRunResult result_;
    double offset_ = 0;
    QString folder_;
    std::vector<PhotoFile> files_;
    std::optional<GeotagCopier> copier_;
};

}  // namespace

PhotoRunResult RunPhotoLog(const LogTable& table, const PhotoRunOptions& o,
                           const PhotoRunCallbacks& cb, const std::atomic<bool>& abort) {
    return PhotoRun(table, o, cb, abort).run();
}

RunAnchor AnchorRun(const LogTable& table, const PhotoRunOptions& o, const PhotoTime& chosen) {
    RunAnchor anchor;
    // An unreadable file time counts as 0; without its EXIF time the photo anchors nothing.
    if (!chosen.value && o.timeSource == PhotoTimeSource::Exif) {
        anchor.error = o.photoPath.toStdString() + ": " + chosen.reason +
                       "; the chosen photo needs its EXIF original time";
        return anchor;
    }
    const std::string_view cell = table.cell(table.findColumn("time"), o.anchorRow);
    const auto anchorTime =
        o.interpolate ? ReadGpsDateTimeWithFraction(cell) : ReadGpsDateTime(cell);
    if (!anchorTime) {
        anchor.error = UnreadableTimeText(o.logFile.toStdString(), o.anchorRow, cell);
        return anchor;
    }
    anchor.offset = *anchorTime - chosen.value.value_or(0.0);
    return anchor;
}

PhotoTime ReadRunPhotoTime(const PhotoFile& file, PhotoTimeSource source) {
    if (!file.nameIsUtf8) return {std::nullopt, "the name is not UTF-8", false};
    return ReadPhotoTime(file.path, source);
}

PhotoOutcome PlacePhoto(const PhotoPlacer& placer, const PhotoTime& time, double offset) {
    PhotoOutcome outcome;
    if (!time.value) {
        outcome.why = time.reason;
        outcome.noExifTime = time.noExifTime;
        return outcome;
    }
    PhotoPlacement placement = placer.place(outcome.record, *time.value + offset);
    outcome.error = std::move(placement.error);
    outcome.why = std::move(placement.skipReason);
    outcome.kind = placement.skipKind;
    return outcome;
}

std::string SkippedLine(const std::string& name, const PhotoOutcome& outcome) {
    return "File skipped: " + name + (outcome.why.empty() ? "" : " - " + outcome.why);
}

void CountOutcome(PhotoRunResult& result, const PhotoOutcome& outcome) {
    if (outcome.placed()) {
        ++result.added;
        return;
    }
    ++result.skipped;
    if (outcome.noExifTime)
        ++result.skips.noExifTime;
    else
        CountSkip(result.skips, outcome.kind);
}

std::vector<std::string> ClosingLines(const PhotoRunResult& r,
                                      const std::optional<std::string>& copiesFolder,
                                      double maxGapSeconds) {
    std::vector<std::string> lines;
    if (r.aborted) lines.emplace_back("STOPPED: User canceled operation");
    if (copiesFolder)
        lines.push_back("Geotagged copies: " + IntToText(r.copies) + " written to " +
                        *copiesFolder +
                        (r.copyFailures > 0 ? ", " + IntToText(r.copyFailures) + " failed" : ""));
    lines.push_back(PhotoRunSummary(r, maxGapSeconds));
    return lines;
}

}  // namespace ts
