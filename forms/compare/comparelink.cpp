/*
 * Lays other flights over the shown log's charts and map, matched by the time since each flight's
 * start. compare() fills a queue, loadNext() starts one load at a time, and jobStateChanged()
 * collects each result in loaded_ before asking for the next. Only when the queue is empty do the
 * flights move to flights_ and apply() draws them, so a comparison appears as a whole. showRow()
 * then moves the markers along with the selected row. A change of the shown log stops the loading
 * and removes the overlays.
 */
#include "comparelink.h"

#include <QFileInfo>
#include <QTimer>
#include <cmath>

#include "chartwindow.h"
#include "chartwindows.h"
#include "mapview.h"
#include "shownlog.h"

namespace ts {
namespace {

QString LogName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// Colour 0 is the shown log's own; compared flight k, counted from 0, uses k + 1 on the charts and
// the map alike.
QColor CompareLink::FlightColour(int flight) {
    // Apart on a white chart and on map tiles alike, and none of them a verdict's colour.
    static const QColor kColours[kMaxFlights] = {QColor(31, 119, 180), QColor(214, 39, 40),
                                                 QColor(44, 160, 44), QColor(148, 103, 189)};
    return kColours[static_cast<size_t>(flight) % kMaxFlights];
}

CompareLink::CompareLink(ShownLog& shown, ChartWindows& charts, MapView& map, QObject* parent)
    : QObject(parent), shown_(shown), charts_(charts), map_(map) {
    connect(&job_, &LoadJob::stateChanged, this, &CompareLink::jobStateChanged);
    // Compared flights belong to the shown log they were laid over.
    connect(&shown_, &ShownLog::logAboutToChange, this, [this] {
        // Both are needed: cancel() drops the flights still loading, off() those already drawn.
        cancel();
        off();
    });
}

// True means only that loading has begun; the outcome comes through the signals. False leaves an
// earlier comparison as it is: a load is running, no log is shown, or no other file is left in the
// list.
bool CompareLink::compare(const QStringList& paths) {
    if (loading() || !shown_.hasLog()) return false;
    QStringList others;
    // Absolute paths, so the shown log is recognised when it is given by a relative path.
    const QString own = QFileInfo(shown_.path()).absoluteFilePath();
    for (const QString& p : paths)
        if (QFileInfo(p).absoluteFilePath() != own && !others.contains(p)) others << p;
    while (others.size() > kMaxFlights - 1) others.removeLast();
    if (others.isEmpty()) return false;
    off();
    queue_ = others;
    loaded_.clear();
    loadNext();
    return true;
}

void CompareLink::cancel() {
    // A loadNext() already waiting in the event loop then finds both lists empty and draws
    // nothing.
    queue_.clear();
    loaded_.clear();
    job_.cancel();
}

void CompareLink::loadNext() {
    // The end of the queue. If no load succeeded, flights_ stays empty and apply() is not run, so
    // there is no changed signal.
    if (queue_.isEmpty()) {
        flights_ = std::move(loaded_);
        loaded_.clear();
        if (!flights_.empty()) apply();
        return;
    }
    const QString path = queue_.takeFirst();
    if (!job_.start(path, shown_.pipelineOptions(), {}, ShownLog::DefaultCharts()))
        emit failed(path + QStringLiteral(": could not be loaded for comparing"));
}

void CompareLink::jobStateChanged(LoadJob::State state) {
    using State = LoadJob::State;
    switch (state) {
        case State::Adopting: {
            Flight f;
            f.path = job_.fileName();
            // Ownership passes to this block and the whole log is freed at its end; only times,
            // track and charts are kept for each flight.
            const std::unique_ptr<LoadedLog> log = job_.takeLog();
            if (log) {
                f.times = RowTimes::FromTable(log->load.table);
                f.track = ReadMapTrack(log->load.table).points;
            }
            f.charts = job_.takeCharts();
            // Flights are matched by time, so one without times is reported and left out while the
            // others go on.
            if (f.times)
                loaded_.push_back(std::move(f));
            else
                emit failed(f.path + QStringLiteral(": no readable times, so it cannot be "
                                                    "compared at the same flight time"));
            break;
        }
        case State::Failed: {
            // The job may have no log to ask for an error, hence the general text.
            const LoadedLog* log = job_.log();
            emit failed(job_.fileName() + QStringLiteral(": ") +
                        QString::fromStdString(log ? log->load.error : "load failed"));
            // A failed file does not end the comparison; the next one in the queue follows.
            [[fallthrough]];
        }
        case State::Done:
            // After the job has finished reporting this state.
            QTimer::singleShot(0, this, &CompareLink::loadNext);
            break;
        // No further load is started, and flights already loaded are dropped too.
        case State::Cancelled:
            queue_.clear();
            loaded_.clear();
            break;
        default:
            break;
    }
}

void CompareLink::apply() {
    const std::shared_ptr<const RowTimes> own = RowTimes::FromTable(shown_.table());
    ownTimes_ = own;
    // Without the shown log's own times nothing can be matched. The flights are dropped before
    // anything is drawn, so off() has nothing to remove.
    if (!own) {
        flights_.clear();
        emit failed(shown_.path() + QStringLiteral(": no readable times, so no flight can be "
                                                   "compared with it"));
        return;
    }
    const QString ownName = LogName(shown_.path());
    for (ChartWindow* window : charts_.windows()) {
        // The compared series are converted to rows of the shown log, so only charts with rows
        // along the x axis can take them.
        if (!window->rowBased()) continue;
        window->setOwnFlight(ownName, FlightColour(0));
        for (size_t k = 0; k < flights_.size(); ++k) {
            const Flight& f = flights_[k];
            const std::string name = LogName(f.path).toStdString();
            // A flight's chart belongs to the window whose title equals its name; the first match
            // is used, and a flight without one adds nothing there.
            for (const ChartData& chart : f.charts) {
                if (QString::fromStdString(chart.name) != window->windowTitle() || !chart.xIsRow)
                    continue;
                std::vector<SeriesData> series;
                for (const SeriesData& s : chart.series)
                    series.push_back(
                        AtSameFlightTime(s, *f.times, *own, s.title + " (" + name + ")"));
                window->addComparedSeries(std::move(series), FlightColour(static_cast<int>(k) + 1));
                break;
            }
        }
    }
    std::vector<MapView::ComparedTrack> tracks;
    for (size_t k = 0; k < flights_.size(); ++k)
        tracks.push_back(
            {LogName(flights_[k].path), FlightColour(static_cast<int>(k) + 1), flights_[k].track});
    map_.setComparedTracks(std::move(tracks));
    emit changed(true);
}

void CompareLink::showRow(int row) {
    std::vector<std::optional<GeoPoint>> at;
    if (!flights_.empty() && ownTimes_ && row >= 1 && row <= ownTimes_->lastRow()) {
        // Example: the shown log starts at 5 s and the row is at 65 s, so 60 s have passed. A
        // flight starting at 10 s is then looked up at 70 s.
        const double since = ownTimes_->secondsOf(row) - ownTimes_->first();
        for (const Flight& f : flights_) {
            const double r = std::round(f.times->rowAt(f.times->first() + since));
            // Rows count from 1 and the track from 0, so row 71 is track[70]. The index is worked
            // out before the range test, so r is raised to at least 1 first: converting a negative
            // number to size_t is undefined.
            const auto i = static_cast<size_t>(std::max(1.0, r)) - 1;
            if (r >= 1 && r <= f.times->lastRow() && i < f.track.size() && f.track[i].placed())
                at.emplace_back(f.track[i]);
            else
                at.emplace_back();
        }
    }
    // Also reached with an empty list, when nothing is compared or the row is out of range; no
    // marker position is passed on then.
    map_.setComparedMarkers(std::move(at));
}

void CompareLink::clearOverlays() {
    for (ChartWindow* window : charts_.windows()) {
        window->removeComparedSeries();
        window->setOwnFlight({}, std::nullopt);
    }
    map_.setComparedTracks({});
    map_.setComparedMarkers({});
}

void CompareLink::off() {
    // Overlays exist only while flights_ has entries, so there is nothing to clear and no change
    // to announce.
    if (flights_.empty()) return;
    flights_.clear();
    clearOverlays();
    emit changed(false);
}

// Holds only the flights that are drawn, in the order they were loaded; files that failed are not
// among them.
QStringList CompareLink::comparedLogs() const {
    QStringList logs;
    for (const Flight& f : flights_) logs << f.path;
    return logs;
}

}  // namespace ts
