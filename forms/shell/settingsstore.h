#pragma once
// The one place that reads and writes QSettings. Each window's values are described by
// key + default descriptors and are restored only when their stored "Version" is 1.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>
#include <optional>

#include "maptiles.h"
#include "rowtimes.h"
#include "tilesource.h"
#include "windowframe.h"

class QSettings;
class QTemporaryDir;

namespace ts {

struct MainWindowSettings {
    std::optional<WindowPlacement> placement;  // none: keep the initial placement
    bool parseData = true;
    bool autoJumpToErrorLine = true;
    bool extrudeAltitude = false;
    bool useRawGpsAltitude = false;
    bool googleMapsView = false;
    bool hideEmptyColumns = false;
    bool flightCheck = false;  // the "Flight check" dock is shown
};

// The photo log dialog's choices, group "PhotoLog/".
struct PhotoLogSettings {
    int dataFormat = 0;  // index of the format box
    QTime timeDiff = QTime(0, 0);
    bool diffNegative = false;
    bool exifTime = false;  // photo times from EXIF instead of the file time
    bool interpolate = false;
    int maxGapSeconds = 10;
    bool seaHeight = false;  // Height_Baro above sea level instead of above take-off
    bool writeExif = false;  // also geotagged copies of the photos
    QString exifFolder = QStringLiteral("geotagged");
};

// How the charts read, group "ChartView/".
struct ChartViewSettings {
    XAxisMode xAxis = XAxisMode::Point;
    bool linkZoom = true;
};

// The replay under the table, group "Replay/".
struct ReplaySettings {
    int speed = 1;  // one of kReplaySpeeds
};

// The logbook window, group "Logbook/": the folders it scans.
struct LogbookSettings {
    QStringList folders;
};

// The map view window: placement under "GMaps/", tile source beside it.
struct MapViewSettings {
    std::optional<WindowPlacement> placement;  // none: centred at its designed size
    // "Satellite", else OpenStreetMap; "MBTiles" and "Folder" take the tiles from tileFile or
    // tileFolder instead.
    QString tilePreset = QStringLiteral("OpenStreetMap");
    QString tileUrl;  // set: replaces the preset
    QString tileAttribution;
    QString colourBy;  // "Colour track by"; empty: one colour
    QString tileFile;
    QString tileFolder;
    // The online preset to go back to while an offline source is chosen (key OnlineTileSource).
    QString onlinePreset;

    TileSource tiles() const { return TileSource::resolve(tilePreset, tileUrl, tileAttribution); }
    // "Map source": online (the preset or the address), an MBTiles file or a tile folder.
    TileSourceChoice tileChoice() const;
};

class SettingsStore {
  public:
    static constexpr int kVersion = 1;

    // The user's store: organisation and application "TrackScope2".
    SettingsStore();
    // A store in an INI file of its own, for tests and tools.
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Defaults when nothing of version 1 is stored.
    MainWindowSettings loadMainWindow() const;
    void saveMainWindow(const MainWindowSettings& values);

    // None when nothing of version 1 is stored under the group.
    std::optional<StoredPlacement> loadPlacement(const QString& group) const;
    void savePlacement(const QString& group, const StoredPlacement& placement);
    // "Charts/" + the caption with blanks as "_"; windows of one name share it.
    static QString ChartGroup(const QString& caption);
    ChartViewSettings loadChartView() const;
    void saveChartView(const ChartViewSettings& values);
    ReplaySettings loadReplay() const;
    void saveReplay(const ReplaySettings& values);
    PhotoLogSettings loadPhotoLog() const;
    void savePhotoLog(const PhotoLogSettings& values);

    LogbookSettings loadLogbook() const;
    void saveLogbook(const LogbookSettings& values);

    // Logs opened lately, newest first.
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList& files);

    // The placement only when "GMaps/Version" is 1; the tile keys always.
    MapViewSettings loadMapView() const;
    void saveMapView(const MapViewSettings& values);

    // The icon of the track in Google Earth.
    QString kmlIconAddress() const;

    // Start value of the file checksum; 0 unless set.
    quint16 checksumSeed() const;

    void sync();

    // Set when the settings file is there but is no regular file, nor a link to one (a FIFO,
    // a device, a folder): the store then starts from the defaults, never opens the file and
    // keeps what is saved to itself. The text names the file, for the user.
    QString fileProblem() const { return fileProblem_; }

    // "TRUE"/"YES"/"Y" and "FALSE"/"NO"/"N" (any case); anything else is no boolean.
    static std::optional<bool> ReadBool(const QVariant& stored);
    static QString BoolText(bool value) {
        return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }

  private:
    void openIni(const QString& iniPath);

    QString fileProblem_;
    std::unique_ptr<QTemporaryDir> standIn_;  // holds the file used in place of an unusable one
    std::unique_ptr<QSettings> settings_;
};

}  // namespace ts
