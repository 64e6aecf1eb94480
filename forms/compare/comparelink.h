#pragma once
// Flights compared with the shown one: the other logs are loaded one after another through a
// LoadJob of their own (the same load as the shown log's), then the chart windows overlay
// their series at the same flight time, each flight in its colour with its log's name in the
// legend, and the map draws their tracks in those colours. The shown log stays the table's;
// the chart cursor on its row stands at the same flight time in every flight. A new shown log,
// or off(), returns to one flight.
#include <QColor>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "chartseries.h"
#include "loadjob.h"
#include "maptrack.h"
#include "rowtimes.h"

namespace ts {

class ChartWindows;
class MapView;
class ShownLog;

class CompareLink : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxFlights = 4;  // the shown one and three others
    // The flights' colours, the shown one's first.
    static QColor FlightColour(int flight);

    // Everything outlives the link.
    CompareLink(ShownLog& shown, ChartWindows& charts, MapView& map, QObject* parent);

    // The shown flight and the others of `paths` (the shown log's own path left out, at most
    // kMaxFlights in all). False, changing nothing, while a compared flight loads, without a
    // shown log, or with no other log.
    bool compare(const QStringList& paths);
    void off();
    bool on() const { return !flights_.empty(); }
    bool loading() const { return !queue_.isEmpty() || job_.running(); }
    void cancel();
    // The compared logs, the shown one left out.
    QStringList comparedLogs() const;
    // The map marks where each compared flight was at the flight time of the shown log's `row`.
    void showRow(int row);
    const LoadJob& job() const { return job_; }

  signals:
    // Compare on or off.
    void changed(bool on);
    // A compared log could not be read or compared; the text names it.
    void failed(const QString& text);

  private:
    std::shared_ptr<const RowTimes> ownTimes_;
    struct Flight {
        QString path;
        std::shared_ptr<const RowTimes> times;
        std::vector<ChartData> charts;
        std::vector<GeoPoint> track;
    };
    void loadNext();
    void jobStateChanged(LoadJob::State state);
    void apply();
    void clearOverlays();

    ShownLog& shown_;
    ChartWindows& charts_;
    MapView& map_;
    LoadJob job_;
    QStringList queue_;
    std::vector<Flight> loaded_;   // while the queue is loaded
    std::vector<Flight> flights_;  // compared now
};

}  // namespace ts
