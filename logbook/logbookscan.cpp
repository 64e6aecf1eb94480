/*
 * Compares the logs found below the folders with the database's rows, and reads just those it
 * cannot settle by stamp or fingerprint. ScanLogbook sorts the found paths into unchanged,
 * changed, moved, copied and new ones, writes the moves, then sends the changed and new paths
 * through the load pipeline and stores the flights in batches. The list of paths and that of their
 * stamps and fingerprints run in step, and the pipeline's callback must come once a path in that
 * order.
 */
#include "logbookscan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "flightcheck.h"
#include "manylogs.h"
#include "platform.h"

namespace ts {
namespace {

// Rows written in one transaction: few enough that another program waits little.
constexpr size_t kBatch = 64;

bool IsLogName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".gpx";
}

// Inspecting without following links reports a link to a folder as a link, so a link back to a
// parent cannot start an endless descent.
void Collect(const std::string& folder, int depth, std::vector<std::string>& out) {
    if (depth > 64) return;  // deeper than any card's folders
    for (const std::string& name : os::FolderNames(folder)) {
        const std::string path = folder + "/" + name;
        const os::Node node = os::Inspect(path, false);
        if (node.kind == os::Node::Kind::Directory) {
            Collect(path, depth + 1, out);
        } else if (IsLogName(name) && (node.kind == os::Node::Kind::Regular ||
                                       (node.kind == os::Node::Kind::Link &&
                                        os::Inspect(path, true).kind == os::Node::Kind::Regular))) {
            out.push_back(path);
        }
    }
}

}  // namespace

std::vector<std::string> FindLogs(const std::vector<std::string>& folders,
                                  std::vector<std::string>* missing) {
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // Resolved so that two spellings of one folder give the same paths, which the database's
        // rows are matched by.
        std::filesystem::path p = std::filesystem::weakly_canonical(os::PathOf(folder), ec);
        if (ec) p = std::filesystem::absolute(os::PathOf(folder), ec).lexically_normal();
        const std::string absolute = os::Utf8Of(p);
        if (os::Inspect(absolute, true).kind != os::Node::Kind::Directory) {
            if (missing) missing->push_back(folder);
            continue;
        }
        // An empty prefix for the root makes "/a.gpx" where "/" would make "//a.gpx".
        Collect(absolute == "/" ? std::string() : absolute, 0, out);
    }
    std::sort(out.begin(), out.end());
    // Folders that overlap find a log twice; unique needs the sort to see the two as neighbours.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

ScanReport ScanLogbook(const std::vector<std::string>& folders, LogbookDb& db,
                       const ScanOptions& options) {
    ScanReport report;
    const std::vector<std::string> logs = FindLogs(folders, &report.missingFolders);
    report.found = logs.size();

    const std::vector<LogbookDb::KnownFile> known = db.files();
    std::map<std::string, const LogbookDb::KnownFile*> byPath;
    std::multimap<uint64_t, const LogbookDb::KnownFile*> byFingerprint;
    // Both maps point into `known`, which must not change while they are used.
    for (const LogbookDb::KnownFile& k : known) {
        byPath[k.path] = &k;
        byFingerprint.emplace(k.fingerprint, &k);
    }

    struct ToRead {
        FileStamp stamp;
        uint64_t fingerprint;
    };
    std::vector<std::string> paths;
    std::vector<ToRead> toRead;
    std::vector<LogbookDb::Move> moves;
    std::set<int64_t> movedRows;
    std::set<uint64_t> newFingerprints;
    std::ostringstream said;
    // Known paths first, so that a new path holding what a changed log now holds is its copy.
    std::vector<std::pair<std::string, FileStamp>> newPaths;
    for (const std::string& path : logs) {
        const auto stamp = StampOf(path);
        if (!stamp) continue;  // gone since it was found
        const auto at = byPath.find(path);
        if (at == byPath.end()) {
            newPaths.emplace_back(path, *stamp);
            continue;
        }
        // An equal stamp is taken as the same content, so not even the fingerprint is computed.
        if (at->second->stamp == *stamp) {
            ++report.unchanged;
            continue;
        }
        if (const auto fingerprint = FingerprintOf(path)) {
            paths.push_back(path);
            toRead.push_back({*stamp, *fingerprint});
            newFingerprints.insert(*fingerprint);
        } else {
            said << path << ": cannot be read\n";
            report.failed.push_back(path);
        }
    }
    for (const auto& [path, stamp] : newPaths) {
        const auto fingerprint = FingerprintOf(path);
        if (!fingerprint) {
            said << path << ": cannot be read\n";
            report.failed.push_back(path);
            continue;
        }
        const auto [from, to] = byFingerprint.equal_range(*fingerprint);
        const LogbookDb::KnownFile* gone = nullptr;
        bool copy = false;
        // A row whose log is gone wins over one still there: with rows A (there) and B (gone) of
        // this fingerprint, the new path takes over B's row. A row already moved in this scan is
        // passed over, so that two paths cannot claim it.
        for (auto it = from; it != to; ++it) {
            if (movedRows.count(it->second->id)) continue;
            if (StampOf(it->second->path))
                copy = true;
            else if (!gone)
                gone = it->second;
        }
        if (gone) {
            moves.push_back({gone->id, path, stamp});
            movedRows.insert(gone->id);
            ++report.moved;
            continue;
        }
        // The insert fails when a log already due to be read has this fingerprint, so of two equal
        // new logs the first by path is read.
        if (copy || !newFingerprints.insert(*fingerprint).second) {
            ++report.copies;
            continue;
        }
        paths.push_back(path);
        toRead.push_back({stamp, *fingerprint});
    }

    static const CheckSettings defaults;
    PipelineOptions load;
    load.errorCodes = options.errorCodes;
    load.checks = options.checks ? options.checks : &defaults;
    load.cancel = options.cancel;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    std::vector<LogbookFlight> batch;
    const auto flush = [&] {
        if (batch.empty() && moves.empty()) return;
        db.write(batch, moves);
        batch.clear();
        moves.clear();
    };
    // Moves are stored before the first load, so a cancelled scan keeps them.
    flush();
    size_t next = 0;
    ForEachLoadedLog<LogbookFlight>(
        paths, load, [](LoadedLog& log) { return std::optional(FlightOf(log)); },
        [&](const std::string& path, std::optional<LogbookFlight>& flight) {
            // Taken before the cancel check, to keep step with `paths`.
            const ToRead& file = toRead[next++];
            // A flight that finished before the cancel came is still kept below.
            if (!flight && cancelled()) {
                report.cancelled = true;
                said.str({});
                return;  // a load cut off midway is no failure
            }
            report.readLogs.push_back(path);
            report.said += said.str();
            said.str({});
            if (!flight) {
                report.failed.push_back(path);
            } else {
                flight->path = path;
                // The stamp from before the load: a log that changed since differs from it at the
                // next scan and is read again.
                flight->stamp = file.stamp;
                flight->fingerprint = file.fingerprint;
                batch.push_back(std::move(*flight));
                // 150 flights are written as 64, 64 and, by the last flush, 22.
                if (batch.size() >= kBatch) flush();
            }
            if (options.progress) options.progress(report.readLogs.size(), paths.size());
        },
        said);
    report.said += said.str();
    // The cancel may come with no callback left to notice it.
    report.cancelled = report.cancelled || cancelled();
    flush();
    return report;
}

}  // namespace ts
