#pragma once
// The browser side of the map view: the local Leaflet page in a Qt WebEngine view, started
// on demand and given a limited time to come up. Past it, the widget says that the map
// could not start instead of showing an empty browser. Calls reach the page only once it
// is ready; the map view keeps what it needs until then.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "maptrack.h"
#include "tilesource.h"

class QLabel;
class QStackedLayout;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace ts {

class MapPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDefaultStartTimeoutMs = 20000;
    static constexpr const char* kPageFile = "trackmap.html";

    explicit MapPage(TileSource tiles, QWidget* parent = nullptr);
    ~MapPage() override;

    // Loads the page once; later calls do nothing.
    void start(int timeoutMs = kDefaultStartTimeoutMs);
    bool started() const { return view_ != nullptr; }
    bool ready() const { return ready_; }
    // Non-empty while the window says that the map could not start.
    QString failure() const { return failure_; }

    // The whole track in one call; with `fit` the map zooms to it.
    void setTrack(const std::vector<GeoPoint>& points, bool visible, bool fit,
                  const GeoPoint* marker);
    void moveMarker(const GeoPoint& point);

    // Null until started.
    QWebEnginePage* page() const;

    // Script text of a track call, shared with the benchmark.
    static QString TrackScript(const std::vector<GeoPoint>& points, bool visible, bool fit);

  signals:
    void mapReady();

  private:
    void buildMapOnFirstLoad(bool ok);
    void fail(const QString& reason);

    TileSource tiles_;
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* timeout_ = nullptr;
    std::shared_ptr<QWebEngineProfile> profile_;
    QWebEngineView* view_ = nullptr;
    bool loadSeen_ = false;
    bool ready_ = false;
    QString failure_;
};

}  // namespace ts
