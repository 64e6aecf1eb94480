#pragma once
// The map view window: the loaded flight as a line on a map with its scale, a marker on the
// point of the selected row, the faults, the flight check's worst points, home, the end (or the
// last known position of a log cut short), the photos of the last photo log run, and the line
// coloured by a value if the user likes; under it the height profile, and a status line with
// the selected point's distance and bearing from home.
// The track lives here; the page draws what it is sent, once it is ready, so no operation
// waits for the browser. Closing the window only hides it.
#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "heightprofile.h"
#include "logtable.h"
#include "mapmarks.h"
#include "maptiles.h"
#include "maptrack.h"
#include "settingsstore.h"
#include "trackcolours.h"
#include "tracksimplifier.h"

class QComboBox;
class QLabel;
class QAction;
class QWebEnginePage;

namespace ts {

class MapPage;
class TileService;
class UserDialogs;

class MapView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFirstCaption = "Google Map";
    static constexpr const char* kTrackCaption = "Google Maps";
    static constexpr int kClientWidth = 573;
    static constexpr int kClientHeight = 436;
    // How near a click on the line must come to a point to select it.
    static constexpr double kClickPixels = 12;

    // Placement and tile source are read from `settings`, which must outlive the window.
    explicit MapView(SettingsStore& settings, QWidget* parent = nullptr);
    ~MapView() override;

    // Shows the window and replaces the track by an empty, hidden line; the marks go with it.
    void BeginTrack();
    // Appends a point to the line, if there is one.
    void AddTrackPoint(double lat, double lon);
    // Moves the marker to the point of that log-table row, if the line has one; a point
    // without a position puts it on the last one before it that has one.
    void ShowMarkerAt(int row);
    // Shows the line, fits the map to it and puts the marker on its first point.
    void EndTrack();

    // The track of the table's "Lat" and "Lon" columns. Error text when a cell is no number or
    // no coordinate; the window then shows no track and keeps its caption.
    QString RefreshTrack(const LogTable& table);

    // "Colour track by": the numeric columns offered besides the fixed choices, the choice
    // (kept in the settings) and its values.
    void setColourColumns(const std::vector<std::string>& columns);
    QString colourBy() const { return stored_.colourBy; }
    void setColouring(TrackColouring colouring);
    void setMarks(MapMarks marks);
    // Until the next load.
    void setPhotos(std::vector<PhotoMark> photos);
    // Other flights' tracks beside the shown one, each in its colour, named by its log.
    struct ComparedTrack {
        QString name;
        QColor colour;
        std::vector<GeoPoint> points;
    };
    void setComparedTracks(std::vector<ComparedTrack> tracks);
    const std::vector<ComparedTrack>& comparedTracks() const { return compared_; }
    // Where each compared flight is at the selected flight time, in comparedTracks()' order;
    // none where a flight has no position then.
    void setComparedMarkers(std::vector<std::optional<GeoPoint>> at);
    const std::vector<std::optional<GeoPoint>>& comparedMarkers() const { return comparedAt_; }

    void saveSettings();
    // How long the page may take to come up the first time.
    void setStartTimeout(int milliseconds) { startTimeoutMs_ = milliseconds; }

    bool isMapReady() const;
    // The text shown in place of the map when it could not start; empty otherwise.
    QString mapFailure() const;
    int trackPointCount() const { return hasLine_ ? static_cast<int>(points_.size()) : -1; }
    bool trackVisible() const { return lineVisible_; }
    int markerPoint() const { return markerPoint_; }
    QComboBox* colourBox() const { return colourBox_; }
    // "Map source": Online, MBTiles file..., Tile folder...
    QComboBox* sourceBox() const { return sourceBox_; }
    // "Save the tiles of this area..." (in the bar's "Tiles" menu).
    QAction* saveAreaAction() const { return saveArea_; }
    // The message about the map source shown above the map; empty while it is fine.
    QString tileProblem() const;
    TileService& tileService() const { return *tiles_; }
    // The file and folder dialogs and the question before saving; the window's own by default.
    void setDialogs(UserDialogs& dialogs) { dialogs_ = &dialogs; }
    // "Save the tiles of this area...": the cached tiles of the track's area into a new
    // MBTiles file, after the count and size were shown. False when nothing was written.
    bool saveAreaTiles();
    // "Point 57: 412,3 m from home, bearing 57°"; empty without a selected point or home.
    QString statusText() const;
    // Null until the window was first shown.
    QWebEnginePage* page() const;

  signals:
    // The page is up and has been sent the current track.
    void mapReady();
    // The window was closed (its title bar's button or Alt+F4); the program only hides it.
    void closedByUser();
    // A click on a mark or the line chose this row (column -1: the current one).
    void pointChosen(int row, int column);
    // The user picked another "Colour track by"; the window answers with setColouring().
    void colourByChosen(const QString& colourBy);
    // The map's browser runs without its sandbox (the program runs as root).
    void withoutSandbox();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct View {
        double zoom = 0;
        MapBounds bounds;
    };
    void startMapOnFirstShow();
    void sendAll();
    void sendTrack();
    void drawLine();
    void sendMarker();
    void sendMarks();
    void sendPhotos();
    void sendCompared();
    void sendLegend();
    void sendProfile();
    void showStatus();
    void fillColourBox();
    void chooseColour(int index);
    void chooseSource(int index);
    void useTileSource();
    void showTileProblem(const QString& problem);
    std::optional<GeoBox> trackBox() const;
    void markClicked(int point, int column);
    void lineClicked(double lat, double lon, double zoom);
    const GeoPoint* marker() const;

    SettingsStore& settings_;
    MapViewSettings stored_;
    MapPage* map_ = nullptr;
    QComboBox* colourBox_ = nullptr;
    QComboBox* sourceBox_ = nullptr;
    QAction* saveArea_ = nullptr;
    QLabel* problem_ = nullptr;
    TileService* tiles_ = nullptr;
    std::unique_ptr<UserDialogs> ownDialogs_;
    UserDialogs* dialogs_ = nullptr;
    QString onlinePreset_;  // the online setting to go back to from an offline source
    QLabel* status_ = nullptr;
    std::vector<std::string> colourColumns_;
    int startTimeoutMs_;
    bool firstShow_ = true;

    bool hasLine_ = false;
    std::vector<GeoPoint> points_;
    TrackSimplifier simplified_;
    bool simplifiedCurrent_ = false;
    bool lineDirty_ = true;  // the page's line is not the one for view_
    std::optional<View> view_;
    bool lineVisible_ = false;
    bool fitPending_ = false;
    int markerPoint_ = -1;
    bool trackSendQueued_ = false;
    TrackColouring colouring_;
    std::vector<uint8_t> bins_;
    MapMarks marks_;
    std::vector<PhotoMark> photos_;
    std::vector<ComparedTrack> compared_;
    std::vector<std::optional<GeoPoint>> comparedAt_;
    HeightProfile profile_;
};

}  // namespace ts
