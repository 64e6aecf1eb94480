#pragma once
// The browser side of the map view: the local Leaflet page in a Qt WebEngine view, started
// on demand and given a limited time to come up. The page answers through a web channel. Past it,
// the widget says that the map could not start instead of showing an empty browser. Calls reach the
// page only once it is ready; the map view keeps what it needs until then.
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QStackedLayout;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWebChannel;

namespace ts {

// What the page may call. Every argument is checked by the map view before it selects
// anything.
class MapPageHost : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    Q_INVOKABLE void viewChanged(double zoom, double south, double west, double north,
                                 double east) {
        emit viewReported(zoom, south, west, north, east);
    }
    Q_INVOKABLE void selectPoint(int point, int column) { emit markClicked(point, column); }
    Q_INVOKABLE void trackClicked(double lat, double lon, double zoom) {
        emit lineClicked(lat, lon, zoom);
    }

  signals:
    void viewReported(double zoom, double south, double west, double north, double east);
    void markClicked(int point, int column);
    void lineClicked(double lat, double lon, double zoom);
};

// The tile layer as the page builds it.
struct PageTiles {
    QString urlTemplate;
    QString attributionHtml;
    QString kind;  // "online", "mbtiles", "folder"
    int maxNativeZoom = 19;
};

class MapPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDefaultStartTimeoutMs = 20000;
    static constexpr const char* kPageFile = "trackmap.html";

    explicit MapPage(PageTiles tiles, QWidget* parent = nullptr);
    ~MapPage() override;

    // Loads the page once; later calls do nothing.
    void start(int timeoutMs = kDefaultStartTimeoutMs);
    bool started() const { return view_ != nullptr; }
    bool ready() const { return ready_; }
    // Non-empty while the window says that the map could not start.
    QString failure() const { return failure_; }

    // Page calls; each does nothing until the page is ready. The caller sends everything
    // again on mapReady().
    void runScript(const QString& script);
    // Another tile layer: at once when the page is ready, else when it is built.
    void setTiles(const PageTiles& tiles);

    // Null until started.
    QWebEnginePage* page() const;

  signals:
    void mapReady();
    // From the page: the view after a pan or zoom, a click on a mark (column -1: none) or on
    // the line.
    void viewChanged(double zoom, double south, double west, double north, double east);
    void markClicked(int point, int column);
    void lineClicked(double lat, double lon, double zoom);
    // The browser was started without its sandbox, as it must be under the superuser.
    void withoutSandbox();

  private:
    void buildMapOnFirstLoad(bool ok);
    void fail(const QString& reason);

    PageTiles tiles_;
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* timeout_ = nullptr;
    std::shared_ptr<QWebEngineProfile> profile_;
    QWebChannel* channel_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool loadSeen_ = false;
    bool ready_ = false;
    QString failure_;
};

}  // namespace ts
