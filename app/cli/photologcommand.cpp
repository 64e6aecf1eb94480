#include "photologcommand.h"

#include <QFile>
#include <optional>

#include "clicommon.h"
#include "datetimevalue.h"
#include "numbers.h"
#include "photoanchor.h"
#include "photofiles.h"
#include "photologjob.h"
#include "phototime.h"

namespace ts {
namespace {

constexpr const char* kNoAnchorText = "GPS time not found - Please insert a valid time or index !";
constexpr int kMaxRow = 99999999;
constexpr int kMaxGapSeconds = 86400;

PhotoLogFormat FormatArg(const Args& a) {
    const std::string f = a.has("--format") ? a.get("--format") : "agisoft";
    if (f == "agisoft") return PhotoLogFormat::Agisoft;
    if (f == "pix4d") return PhotoLogFormat::Pix4D;
    if (f == "kml") return PhotoLogFormat::Kml;
    throw UsageError{"--format takes agisoft, pix4d or kml"};
}

PhotoTimeSource TimeSourceArg(const Args& a) {
    const std::string s = a.has("--time-source") ? a.get("--time-source") : "file";
    if (s == "file") return PhotoTimeSource::File;
    if (s == "exif") return PhotoTimeSource::Exif;
    throw UsageError{"--time-source takes file or exif"};
}

double MaxGapArg(const Args& a) {
    if (!a.has("--max-gap")) return PhotoRunOptions{}.maxGapSeconds;
    const auto seconds = ReadInteger(a.get("--max-gap"));
    if (!seconds || *seconds < 1 || *seconds > kMaxGapSeconds)
        throw UsageError{"--max-gap takes seconds from 1 to " + std::to_string(kMaxGapSeconds)};
    return *seconds;
}

PhotoHeight HeightArg(const Args& a) {
    const std::string h = a.has("--height") ? a.get("--height") : "baro";
    if (h == "baro") return PhotoHeight::Baro;
    if (h == "sea") return PhotoHeight::Sea;
    throw UsageError{"--height takes baro or sea"};
}

// The folder for the geotagged copies; empty for none.
QString GeotagFolderArg(const Args& a) {
    if (!a.has("--write-exif")) return {};
    const std::string dir = a.get("--write-exif");
    if (dir.empty()) throw UsageError{"--write-exif takes a folder"};
    const QString folder = QFile::decodeName(dir.c_str());
    // A name that is not UTF-8 does not survive as text: it would name another folder.
    if (QFile::encodeName(folder).toStdString() != dir)
        throw UsageError{"--write-exif: the folder's name is not UTF-8"};
    return folder;
}

double TimeArg(const std::string& option, const std::string& text) {
    const auto t = ReadTimeOfDay(text);
    if (!t) throw UsageError{option + " takes a time HH:MM:SS"};
    return *t;
}

// How the user anchors the chosen photo: by row, by GPS time or by time difference.
struct Anchor {
    int row = 0;                 // by row when set
    std::optional<double> time;  // by GPS time, else by difference
    std::optional<double> diff;
    bool positive = true;
};

Anchor AnchorArg(const Args& a) {
    int given = 0;
    for (const char* o : {"--row", "--time", "--diff"}) given += a.has(o) ? 1 : 0;
    if (given != 1) throw UsageError{"photolog needs one of --row, --time and --diff"};
    Anchor anchor;
    if (a.has("--row")) {
        const auto row = ReadInteger(a.get("--row"));
        if (!row || *row < 1 || *row > kMaxRow) throw UsageError{"--row takes a row from 1"};
        anchor.row = *row;
    } else if (a.has("--time")) {
        anchor.time = TimeArg("--time", a.get("--time"));
    } else {
        std::string diff = a.get("--diff");
        anchor.positive = diff.empty() || diff[0] != '-';
        if (!diff.empty() && (diff[0] == '+' || diff[0] == '-')) diff.erase(0, 1);
        anchor.diff = TimeArg("--diff", diff);
    }
    return anchor;
}

// The anchor row as the dialog finds it; 0 when the search fails.
int FindAnchorRow(const Anchor& anchor, const LogTable& table, double photoTime) {
    if (anchor.row > 0) return anchor.row;
    // The dialog's GPS time picker carries its own date into the search.
    if (anchor.time) return FindAnchorByTime(table, PickerDate() + *anchor.time);
    return FindAnchorByDiff(table, photoTime, *anchor.diff, anchor.positive);
}

}  // namespace

int RunPhotoLogCommand(const Args& a, std::ostream& out, std::ostream& err) {
    const std::string& logPath = logArg(a);
    if (!a.has("--photo")) throw UsageError{"photolog needs --photo JPG"};
    const PhotoLogFormat format = FormatArg(a);
    const QString photo = QFile::decodeName(a.get("--photo").c_str());
    const std::string outputName = a.has("--output") ? a.get("--output") : "photolog.txt";
    const Anchor anchorArg = AnchorArg(a);
    const PhotoTimeSource timeSource = TimeSourceArg(a);
    const double maxGap = MaxGapArg(a);
    const PhotoHeight height = HeightArg(a);
    const QString geotagFolder = GeotagFolderArg(a);
    if (a.has("--max-gap") && !a.has("--interpolate"))
        throw UsageError{"--max-gap goes with --interpolate"};

    const LoadedLog log = RunLoadPipeline(logPath, {});
    if (!ReportLoad(log, logPath, err)) return 1;
    const LogTable& table = log.load.table;
    // A name that is not UTF-8 does not survive as text: it would name another file.
    if (QFile::encodeName(photo).toStdString() != a.get("--photo")) {
        err << a.get("--photo") << ": the name is not UTF-8; choose a photo file\n";
        return 1;
    }
    if (const std::string problem = PhotoFileProblem(photo); !problem.empty()) {
        err << a.get("--photo")
            << (problem == "not found" ? ": photo not found"
                                       : ": " + problem + "; choose a photo file")
            << "\n";
        return 1;
    }
    const PhotoTime photoTime = ReadPhotoTime(photo, timeSource);
    if (!photoTime.value && timeSource == PhotoTimeSource::Exif) {
        err << a.get("--photo") << ": " << photoTime.reason
            << "; the chosen photo needs its EXIF original time\n";
        return 1;
    }
    const int anchor = FindAnchorRow(anchorArg, table, photoTime.value.value_or(0.0));
    if (anchor == 0) {
        err << kNoAnchorText << "\n";
        return 1;
    }

    PhotoLogJobOptions job;
    job.format = format;
    job.outputName = outputName;
    PhotoRunOptions& options = job.run;
    options.photoPath = photo;
    options.anchorRow = anchor;
    options.logFile = QFile::decodeName(logPath.c_str());
    options.timeSource = timeSource;
    options.interpolate = a.has("--interpolate");
    options.maxGapSeconds = maxGap;
    options.height = height;
    options.geotagFolder = geotagFolder;
    PhotoLogJobCallbacks callbacks;
    callbacks.message = [&out](const std::string& line) { out << line << "\n"; };
    const PhotoLogJobControl never;
    const PhotoLogJobResult result = RunPhotoLogJob(table, std::move(job), callbacks, never);
    out.flush();
    if (!result.error.empty()) {
        err << result.error << "\n";
        return 1;
    }
    // Each failed copy is named in the messages; a script learns of them by the status.
    return result.run.copyFailures > 0 ? 1 : 0;
}

}  // namespace ts
