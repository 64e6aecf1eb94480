/*
 * Converts between typed settings structs and the keys of one QSettings object. Loaders start from
 * a default-constructed struct, and numbers and flags that do not parse or are out of range leave
 * a default in place. The main window, the photo log and the window placements are read only when
 * the version stored beside them equals kVersion, so their savers write that version too. Methods
 * that open a group must close it before they return, because the open group prefixes the keys of
 * later calls on the same object.
 */
#include "settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <limits>

#include "replaytimeline.h"
#include "trackkmlwriter.h"

namespace ts {

namespace {

// Ties a stored key to the flag it fills, so that loading and saving run over the same table and a
// new option needs one new row.
struct BoolOption {
    const char* key;
    bool MainWindowSettings::*member;
};

// Defaults are those of a default-constructed MainWindowSettings.
constexpr BoolOption kMainOptions[] = {
    {"MenuParsedata.Checked", &MainWindowSettings::parseData},
    {"AutoJumpToErrorLine.Checked", &MainWindowSettings::autoJumpToErrorLine},
    {"ExtrudeAltitude.Checked", &MainWindowSettings::extrudeAltitude},
    {"UseRawGPSaltitude.Checked", &MainWindowSettings::useRawGpsAltitude},
    {"GoogleMapsView.Checked", &MainWindowSettings::googleMapsView},
    {"HideEmptyColumns.Checked", &MainWindowSettings::hideEmptyColumns},
    {"FlightCheck.Visible", &MainWindowSettings::flightCheck},
};

// Relative to the open group: at the top level it belongs to the main window, inside a group to
// that group's window.
constexpr const char* kVersionKey = "Version";
constexpr const char* kStateKey = "WindowState";
constexpr const char* kMaximized = "Maximized";
constexpr const char* kNormal = "Normal";
constexpr const char* kMinimized = "Minimized";
constexpr const char* kContentVisibleKey = "Chart.Visible";
// QSettings takes the slash as a group separator, so this is Seed in the group Checksum, reached
// without beginGroup().
constexpr const char* kSeedKey = "Checksum/Seed";
constexpr const char* kRecentFilesKey = "RecentFiles";
constexpr const char* kMapGroup = "GMaps";
constexpr const char* kTilePresetKey = "TileSource";
constexpr const char* kOnlinePresetKey = "OnlineTileSource";
constexpr const char* kTileUrlKey = "TileUrl";
constexpr const char* kTileAttributionKey = "TileAttribution";
constexpr const char* kTileFileKey = "TileFile";
constexpr const char* kTileFolderKey = "TileFolder";
constexpr const char* kColourByKey = "ColourBy";
constexpr const char* kKmlIconKey = "KML/IconAddress";
constexpr const char* kXAxisKey = "ChartView/XAxis";
constexpr const char* kLinkZoomKey = "ChartView/LinkZoom";
constexpr const char* kReplaySpeedKey = "Replay/Speed";
constexpr const char* kLogbookFoldersKey = "Logbook/Folders";

// Goes through text, so that a number stored as a string and one stored as an integer read alike.
// " 42 " gives 42; a missing value, "12px" or a number beyond int gives nothing.
std::optional<int> ReadInt(const QVariant& v) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A window's placement in the current group; none when incomplete.
std::optional<WindowPlacement> ReadPlacement(const QSettings& s) {
    const auto x = ReadInt(s.value("Left"));
    const auto y = ReadInt(s.value("Top"));
    const auto w = ReadInt(s.value("Width"));
    const auto h = ReadInt(s.value("Height"));
    // One missing or unreadable number drops the whole placement; a mix of stored and default
    // edges would put the window somewhere nobody left it.
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    // A QRect holds its right and bottom edges, which must be ints too.
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // Summed in 64 bits because the int sum could overflow. Left 2147483000 with width 1000 ends
    // at 2147483999, above the int maximum of 2147483647, and is refused.
    if (qint64(*x) + *w - 1 > kMax || qint64(*y) + *h - 1 > kMax) return std::nullopt;
    WindowPlacement p;
    p.geometry = QRect(*x, *y, *w, *h);
    // Any other state text, "Minimized" included, reads as not maximized; loadPlacement() looks at
    // the text again to tell a minimized window apart.
    p.maximized = s.value(kStateKey).toString() == kMaximized;
    return p;
}

// Knows two states only; savePlacement() overwrites the state afterwards for a minimized window.
void WritePlacement(QSettings& s, const WindowPlacement& p) {
    s.setValue(kStateKey, p.maximized ? kMaximized : kNormal);
    s.setValue("Left", p.geometry.x());
    s.setValue("Top", p.geometry.y());
    s.setValue("Width", p.geometry.width());
    s.setValue("Height", p.geometry.height());
}

// QSettings reads its file as it opens it and replaces it when it writes: a FIFO would block
// the start, and the replacement of a link to a device would, run as root, replace the device.
QString UnusableFileProblem(const QString& path) {
    const QFileInfo file(path);
    // exists() follows links and is false for a link whose target is missing; isSymLink() keeps
    // such a link from passing as a file yet to be made.
    if (!file.exists() && !file.isSymLink()) return {};  // made at the first save
    if (file.exists() && file.isFile()) return {};       // a regular file, or a link to one
    return QStringLiteral(
               "The settings file %1 is not a regular file. TrackScope2 starts with its default "
               "settings and leaves the file as it is; settings changed now are not kept.")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace

SettingsStore::SettingsStore() {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    // The native format is the registry on Windows and a property list on macOS, so the INI file
    // check of openIni() has no part here.
    settings_ =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("TrackScope2"), QStringLiteral("TrackScope2"));
#else
    // The file QSettings would pick for the user, named here so it can be checked first.
    openIni(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/TrackScope2/TrackScope2.conf"));
#endif
}

SettingsStore::SettingsStore(const QString& iniPath) { openIni(iniPath); }

// Opens the INI file at the path or, when the check finds a problem, an empty one in a temporary
// folder. The rest of the class works the same on either, and fileProblem_ keeps the message.
void SettingsStore::openIni(const QString& iniPath) {
    fileProblem_ = UnusableFileProblem(iniPath);
    QString path = iniPath;
    if (!fileProblem_.isEmpty()) {
        // QTemporaryDir deletes its folder when it is destroyed, so a member holds it while the
        // settings use the file inside.
        standIn_ = std::make_unique<QTemporaryDir>();
        path = standIn_->filePath(QStringLiteral("settings.ini"));
    }
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

// Returns nothing for unrecognised text, "1" and "0" included, so that each caller can choose its
// own default instead of getting false.
std::optional<bool> SettingsStore::ReadBool(const QVariant& stored) {
    const QString t = stored.toString().trimmed().toUpper();
    if (t == "TRUE" || t == "YES" || t == "Y") return true;
    if (t == "FALSE" || t == "NO" || t == "N") return false;
    return std::nullopt;
}

MainWindowSettings SettingsStore::loadMainWindow() const {
    MainWindowSettings out;
    // An empty optional never equals a number, so a missing or unreadable version gives the
    // defaults just as a different one does.
    if (ReadInt(settings_->value(kVersionKey)) != kVersion) return out;

    for (const BoolOption& o : kMainOptions)
        if (const auto b = ReadBool(settings_->value(o.key))) out.*o.member = *b;

    out.placement = ReadPlacement(*settings_);
    return out;
}

void SettingsStore::saveMainWindow(const MainWindowSettings& values) {
    settings_->setValue(kVersionKey, kVersion);
    for (const BoolOption& o : kMainOptions) settings_->setValue(o.key, BoolText(values.*o.member));
    // Without a placement the keys stored earlier stay as they are, and the next load finds the
    // old position.
    if (values.placement) WritePlacement(*settings_, *values.placement);
}

std::optional<StoredPlacement> SettingsStore::loadPlacement(const QString& group) const {
    settings_->beginGroup(group);
    std::optional<StoredPlacement> out;
    // The version is read inside the group, so each window's placement is accepted or dropped by
    // itself.
    const std::optional<WindowPlacement> p = ReadInt(settings_->value(kVersionKey)) == kVersion
                                                 ? ReadPlacement(*settings_)
                                                 : std::nullopt;
    if (p) {
        out = StoredPlacement{};
        out->geometry = p->geometry;
        // ReadPlacement() reports only maximized or not, so the state text is read once more to
        // separate minimized from normal.
        out->state = p->maximized ? StoredPlacement::State::Maximized
                     : settings_->value(kStateKey).toString() == kMinimized
                         ? StoredPlacement::State::Minimized
                         : StoredPlacement::State::Normal;
        // A placement stored without this key counts as having its content visible.
        out->contentVisible = ReadBool(settings_->value(kContentVisibleKey)).value_or(true);
    }
    settings_->endGroup();
    return out;
}

// Turns the preset name into a tile source. "MBTiles" and "Folder", in any letter case, select the
// local file or folder; every other name is left to tiles(), which supplies the URL template.
TileSourceChoice MapViewSettings::tileChoice() const {
    const QString kind = tilePreset.trimmed();
    TileSourceChoice out;
    if (kind.compare(QLatin1String("MBTiles"), Qt::CaseInsensitive) == 0) {
        out.kind = TileSourceChoice::Kind::Mbtiles;
        out.path = tileFile.toStdString();
    } else if (kind.compare(QLatin1String("Folder"), Qt::CaseInsensitive) == 0) {
        out.kind = TileSourceChoice::Kind::Folder;
        out.path = tileFolder.toStdString();
    } else {
        out.urlTemplate = tiles().urlTemplate.toStdString();
    }
    return out;
}

MapViewSettings SettingsStore::loadMapView() const {
    MapViewSettings out;
    settings_->beginGroup(kMapGroup);
    // The version guards the placement alone. The tile keys below are read whatever it says, so
    // they also count when written by hand into a group that has none.
    if (ReadInt(settings_->value(kVersionKey)) == kVersion)
        out.placement = ReadPlacement(*settings_);
    // Passes the struct's own value as the fallback, so a missing key keeps the default preset;
    // the keys below become empty strings instead.
    out.tilePreset = settings_->value(kTilePresetKey, out.tilePreset).toString();
    out.tileUrl = settings_->value(kTileUrlKey).toString();
    out.tileAttribution = settings_->value(kTileAttributionKey).toString();
    out.tileFile = settings_->value(kTileFileKey).toString();
    out.tileFolder = settings_->value(kTileFolderKey).toString();
    out.onlinePreset = settings_->value(kOnlinePresetKey).toString();
    out.colourBy = settings_->value(kColourByKey).toString();
    settings_->endGroup();
    return out;
}

void SettingsStore::savePlacement(const QString& group, const StoredPlacement& p) {
    settings_->beginGroup(group);
    settings_->setValue(kVersionKey, kVersion);
    WritePlacement(*settings_, {p.state == StoredPlacement::State::Maximized, p.geometry});
    // Must follow WritePlacement(), which has just stored "Normal" for a minimized window.
    if (p.state == StoredPlacement::State::Minimized) settings_->setValue(kStateKey, kMinimized);
    settings_->setValue(kContentVisibleKey, BoolText(p.contentVisible));
    settings_->endGroup();
}

// Spaces become underscores: "Ground Speed" is kept under "Charts/Ground_Speed". Loading and
// saving a chart's placement must both use this name to meet in the same group.
QString SettingsStore::ChartGroup(const QString& caption) {
    return QStringLiteral("Charts/") + QString(caption).replace(QLatin1Char(' '), QLatin1Char('_'));
}

namespace {
// These keys carry their group in the name, so the photo log's load and save need no beginGroup().
constexpr const char* kPhotoLogVersion = "PhotoLog/Version";
constexpr const char* kPhotoLogFormat = "PhotoLog/CBDataFormat.ItemIndex";
constexpr const char* kPhotoLogTimeDiff = "PhotoLog/TimeDiff.Time";
constexpr const char* kPhotoLogNegative = "PhotoLog/RBDiffNeg.Checked";
constexpr const char* kPhotoLogPositive = "PhotoLog/RBDiffPos.Checked";
constexpr const char* kPhotoLogTimeSource = "PhotoLog/TimeSource";
constexpr const char* kPhotoLogInterpolate = "PhotoLog/Interpolate";
constexpr const char* kPhotoLogMaxGap = "PhotoLog/MaxGapSeconds";
constexpr const char* kPhotoLogHeight = "PhotoLog/Height";
constexpr const char* kPhotoLogWriteExif = "PhotoLog/WriteExif";
constexpr const char* kPhotoLogExifFolder = "PhotoLog/ExifFolder";
// Valid format indexes run from 0 to 2; loadPhotoLog() ignores any other number.
constexpr int kPhotoLogFormats = 3;
constexpr int kPhotoLogGapLimit = 86400;
}  // namespace

ChartViewSettings SettingsStore::loadChartView() const {
    ChartViewSettings out;
    // Lower-cased so that the spelling in the file may vary in case. The bytes stay in a named
    // variable because the string_view below points into them.
    const QByteArray mode = settings_->value(kXAxisKey).toString().trimmed().toLower().toUtf8();
    if (const auto m = XAxisModeFromName(std::string_view(mode.constData(), mode.size())))
        out.xAxis = *m;
    out.linkZoom = ReadBool(settings_->value(kLinkZoomKey)).value_or(true);
    return out;
}

void SettingsStore::saveChartView(const ChartViewSettings& values) {
    settings_->setValue(kXAxisKey, QString::fromLatin1(XAxisModeName(values.xAxis)));
    settings_->setValue(kLinkZoomKey, BoolText(values.linkZoom));
}

ReplaySettings SettingsStore::loadReplay() const {
    ReplaySettings out;
    // A number that IsReplaySpeed() does not accept leaves the default speed.
    if (const auto speed = ReadInt(settings_->value(kReplaySpeedKey));
        speed && IsReplaySpeed(*speed))
        out.speed = *speed;
    return out;
}

void SettingsStore::saveReplay(const ReplaySettings& values) {
    settings_->setValue(kReplaySpeedKey, values.speed);
}

LogbookSettings SettingsStore::loadLogbook() const {
    LogbookSettings out;
    // Skips empty and repeated folders and keeps the order of first appearance: A, empty, B, A
    // loads as A, B. Repeats are found by exact text.
    for (const QString& folder : settings_->value(kLogbookFoldersKey).toStringList())
        if (!folder.isEmpty() && !out.folders.contains(folder)) out.folders << folder;
    return out;
}

void SettingsStore::saveLogbook(const LogbookSettings& values) {
    settings_->setValue(kLogbookFoldersKey, values.folders);
}

PhotoLogSettings SettingsStore::loadPhotoLog() const {
    PhotoLogSettings out;
    if (ReadInt(settings_->value(kPhotoLogVersion)) != kVersion) return out;
    if (const auto f = ReadInt(settings_->value(kPhotoLogFormat));
        f && *f >= 0 && *f < kPhotoLogFormats)
        out.dataFormat = *f;
    const QTime diff =
        QTime::fromString(settings_->value(kPhotoLogTimeDiff).toString(), "HH:mm:ss");
    // Text that is not a time in this format leaves the default difference.
    if (diff.isValid()) out.timeDiff = diff;
    // Restored in the stored order: a checked "+" wins over a checked "-".
    if (ReadBool(settings_->value(kPhotoLogNegative)) == true) out.diffNegative = true;
    if (ReadBool(settings_->value(kPhotoLogPositive)) == true) out.diffNegative = false;
    // Only the exact text "exif" selects the EXIF time; a missing key or anything else means the
    // file time.
    out.exifTime = settings_->value(kPhotoLogTimeSource).toString() == QLatin1String("exif");
    out.interpolate = ReadBool(settings_->value(kPhotoLogInterpolate)).value_or(false);
    // Accepts 1 to 86400 seconds, both ends included; 0 or 86401 leaves the default gap.
    if (const auto gap = ReadInt(settings_->value(kPhotoLogMaxGap));
        gap && *gap >= 1 && *gap <= kPhotoLogGapLimit)
        out.maxGapSeconds = *gap;
    out.seaHeight = settings_->value(kPhotoLogHeight).toString() == QLatin1String("sea");
    out.writeExif = ReadBool(settings_->value(kPhotoLogWriteExif)).value_or(false);
    // A blank folder counts as not set and keeps the default.
    if (const QString folder = settings_->value(kPhotoLogExifFolder).toString().trimmed();
        !folder.isEmpty())
        out.exifFolder = folder;
    return out;
}

void SettingsStore::savePhotoLog(const PhotoLogSettings& values) {
    settings_->setValue(kPhotoLogVersion, kVersion);
    settings_->setValue(kPhotoLogFormat, values.dataFormat);
    settings_->setValue(kPhotoLogTimeDiff, values.timeDiff.toString("HH:mm:ss"));
    // A QTime cannot be negative, so the sign is stored apart, as two flags of which exactly one
    // is true. loadPhotoLog() reads both back.
    settings_->setValue(kPhotoLogNegative, BoolText(values.diffNegative));
    settings_->setValue(kPhotoLogPositive, BoolText(!values.diffNegative));
    settings_->setValue(kPhotoLogTimeSource, values.exifTime ? "exif" : "file");
    settings_->setValue(kPhotoLogInterpolate, BoolText(values.interpolate));
    settings_->setValue(kPhotoLogMaxGap, values.maxGapSeconds);
    settings_->setValue(kPhotoLogHeight, values.seaHeight ? "sea" : "baro");
    settings_->setValue(kPhotoLogWriteExif, BoolText(values.writeExif));
    settings_->setValue(kPhotoLogExifFolder, values.exifFolder);
}

QStringList SettingsStore::recentFiles() const {
    // An INI file returns a list of one as a plain string, which toStringList() makes a list
    // again. RecentFiles drops empty entries and limits the length.
    return settings_->value(kRecentFilesKey).toStringList();
}

void SettingsStore::setRecentFiles(const QStringList& files) {
    settings_->setValue(kRecentFilesKey, files);
}

void SettingsStore::saveMapView(const MapViewSettings& values) {
    settings_->beginGroup(kMapGroup);
    settings_->setValue(kVersionKey, kVersion);
    if (values.placement) WritePlacement(*settings_, *values.placement);
    // Written back so the keys are there to edit.
    settings_->setValue(kTilePresetKey, values.tilePreset);
    settings_->setValue(kTileUrlKey, values.tileUrl);
    settings_->setValue(kTileAttributionKey, values.tileAttribution);
    // The file, the folder and the online preset are written only when set, so an empty value here
    // leaves the stored one in place. The URL and attribution above are written even when empty.
    if (!values.tileFile.isEmpty()) settings_->setValue(kTileFileKey, values.tileFile);
    if (!values.tileFolder.isEmpty()) settings_->setValue(kTileFolderKey, values.tileFolder);
    if (!values.onlinePreset.isEmpty()) settings_->setValue(kOnlinePresetKey, values.onlinePreset);
    settings_->setValue(kColourByKey, values.colourBy);
    settings_->endGroup();
}

QString SettingsStore::kmlIconAddress() const {
    // A blank address counts as missing and gives way to the default icon of TrackKmlOptions.
    const QString icon = settings_->value(kKmlIconKey).toString().trimmed();
    return icon.isEmpty() ? QString::fromStdString(TrackKmlOptions().iconHref) : icon;
}

quint16 SettingsStore::checksumSeed() const {
    const auto seed = ReadInt(settings_->value(kSeedKey));
    // The seed must fit 16 bits: 65535 is accepted, while 65536, a negative number or unreadable
    // text gives 0, the same as no seed stored.
    return seed && *seed >= 0 && *seed <= 0xFFFF ? static_cast<quint16>(*seed) : 0;
}

// Writes pending changes out now; QSettings otherwise does so later, from the event loop or when
// it is destroyed.
void SettingsStore::sync() { settings_->sync(); }

}  // namespace ts
