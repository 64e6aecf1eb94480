/*
 * Shows a flight track on a map page inside a tool window and turns clicks on it into point
 * choices. The setters keep their data in members first, and the send methods then turn these into
 * JavaScript calls; such calls do nothing before the page is ready, so sendAll() repeats them on
 * mapReady. The line goes a longer way: sendTrack() marks it dirty, the page reports its view, and
 * drawLine() simplifies the points for that view. A track arrives whole through RefreshTrack(), or
 * through BeginTrack(), AddTrackPoint() and EndTrack() in that order. Point numbers are counted
 * from 1 in signals and page calls, from 0 in points_ and markerPoint_.
 */
#include "mapview.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

#include "flightsummary.h"
#include "mappage.h"
#include "numbertext.h"
#include "placementcheck.h"
#include "tileservice.h"
#include "userdialogs.h"
#include "windowframe.h"

namespace ts {
namespace {

// Today's line, when the track has one colour.
constexpr char kLineColour[] = "#ff0000";
constexpr double kLineOpacity = 0.5;
constexpr double kScaleOpacity = 0.9;
// Points without a value for the colour scale.
constexpr char kNoValueColour[] = "#9e9e9e";

// The mask drops whatever stands above the 24 colour bits, and the padding keeps leading zeros:
// 0x00FF00 gives "#00ff00", not "#ff00".
QString HexColour(Rgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Anything that is neither an object nor an array comes out as null, so a default-made QJsonValue
// stands for "nothing here". A plain number or string would be lost, so callers pass containers
// only.
QString Json(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QStringLiteral("null");
}

// The status line's and the profile's numbers, as the information window writes them.
QString Comma(double value, int decimals) {
    return QString::fromStdString(CommaFixedText(value, decimals));
}

// The unit is chosen from the unrounded value: 999.9 stays in metres with one decimal, 1500
// becomes 1.5 km with two.
QString DistanceText(double metres) {
    return metres < 1000 ? Comma(metres, 1) + QStringLiteral(" m")
                         : Comma(metres / 1000, 2) + QStringLiteral(" km");
}

// Up to four points a bucket: a few a pixel at the width of a large window.
constexpr int kProfileBuckets = 1000;

// Rounds halves away from zero. The legend and the height texts of the end mark use it, where
// Comma() serves the status line and the profile.
QString Number(double value, int decimals) {
    // A value that rounds to zero reads "0", never "-0".
    return QString::fromStdString(
        FixedText(value, decimals, {Rounding::HalfAway, ZeroSign::Dropped}));
}

// The key is kept as the item's data in the colour box; it is what the settings store and what
// colourByChosen() carries, so the caption can change without touching stored choices.
struct ColourChoice {
    const char* caption;
    std::string_view key;
};
// The first entry is also the fallback of fillColourBox() when the stored key is not in the list,
// so its place matters.
constexpr ColourChoice kFixedChoices[] = {{"One colour", ""},
                                          {"Barometric height", kColourByHeight},
                                          {"Ground speed", kColourBySpeed},
                                          {"Battery voltage", kColourByVoltage}};

// The online attribution's words for a file that keeps text only.
QString AttributionText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

}  // namespace

// Builds the window but does not start the browser; that waits for the first showEvent(). The tile
// service gets its source before the page is made, because the page is handed the service's
// description of the tiles.
MapView::MapView(SettingsStore& settings, QWidget* parent)
    : QWidget(parent, WindowFrame::kToolWindow),
      settings_(settings),
      stored_(settings.loadMapView()),
      startTimeoutMs_(MapPage::kDefaultStartTimeoutMs) {
    setWindowTitle(QString::fromLatin1(kFirstCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("Colour track by"), this);
    colourBox_ = new QComboBox(this);
    colourBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(colourBox_);
    bar->addWidget(label);
    bar->addWidget(colourBox_);
    bar->addSpacing(12);
    auto* sourceLabel = new QLabel(QStringLiteral("Map source"), this);
    sourceBox_ = new QComboBox(this);
    sourceBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sourceBox_->addItems({QStringLiteral("Online"), QStringLiteral("MBTiles file..."),
                          QStringLiteral("Tile folder...")});
    sourceLabel->setBuddy(sourceBox_);
    bar->addWidget(sourceLabel);
    bar->addWidget(sourceBox_);
    bar->addStretch();
    // In a menu, so the bar keeps the window's small sizes.
    auto* tilesButton = new QToolButton(this);
    tilesButton->setText(QStringLiteral("Tiles"));
    tilesButton->setPopupMode(QToolButton::InstantPopup);
    auto* tilesMenu = new QMenu(tilesButton);
    saveArea_ = tilesMenu->addAction(QStringLiteral("Save the tiles of this area..."));
    saveArea_->setToolTip(
        QStringLiteral("Writes the tiles already seen of the track's area into an MBTiles file "
                       "for use without network; downloads nothing"));
    tilesButton->setMenu(tilesMenu);
    bar->addWidget(tilesButton);
    layout->addLayout(bar);
    fillColourBox();
    // activated is emitted for a choice by the user, not for setCurrentIndex(). So refilling the
    // box or setting it back from code does not run chooseColour() or chooseSource().
    connect(colourBox_, &QComboBox::activated, this, &MapView::chooseColour);
    connect(sourceBox_, &QComboBox::activated, this, &MapView::chooseSource);
    connect(saveArea_, &QAction::triggered, this, [this] { saveAreaTiles(); });

    problem_ = new QLabel(this);
    UserDialogs::MakePlain(problem_);
    problem_->setWordWrap(true);
    problem_->setContentsMargins(6, 3, 6, 3);
    problem_->setStyleSheet(QStringLiteral("background: #fff3cd; color: #5c4400;"));
    problem_->hide();
    layout->addWidget(problem_);

    ownDialogs_ = std::make_unique<UserDialogs>();
    // A plain pointer to the object that ownDialogs_ owns; the dialog calls in this class go
    // through it.
    dialogs_ = ownDialogs_.get();
    const TileSourceChoice choice = stored_.tileChoice();
    // Remembers which online source to go back to while a file or folder is in use, since
    // tilePreset then holds "MBTiles" or "Folder". Without a remembered one it falls back to
    // OpenStreetMap.
    onlinePreset_ = choice.kind == TileSourceChoice::Kind::Online ? stored_.tilePreset
                    : stored_.onlinePreset.isEmpty()              ? QStringLiteral("OpenStreetMap")
                                                                  : stored_.onlinePreset;
    tiles_ = new TileService(QString::fromStdString(TileCache::DefaultFolder()), this);
    // Connected before the first setSource(), so a problem reported while the source opens already
    // reaches the label, which has to exist by now.
    connect(tiles_, &TileService::problemChanged, this, &MapView::showTileProblem);
    tiles_->setSource(choice, stored_.tiles());
    map_ = new MapPage(
        {tiles_->urlTemplate(), tiles_->attributionHtml(), tiles_->kindName(), tiles_->maxZoom()},
        this);
    // The box index and the Kind value are cast into each other here and in chooseSource(), so the
    // order of the entries must match the order of the enum.
    sourceBox_->setCurrentIndex(static_cast<int>(tiles_->kind()));
    saveArea_->setEnabled(tiles_->kind() == TileSourceChoice::Kind::Online);
    layout->addWidget(map_, 1);
    status_ = new QLabel(this);
    status_->setContentsMargins(6, 2, 6, 2);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);
    connect(map_, &MapPage::mapReady, this, [this] {
        // What happened while the page came up is drawn now, in one call each.
        sendAll();
        emit mapReady();
    });
    connect(map_, &MapPage::viewChanged, this,
            [this](double zoom, double south, double west, double north, double east) {
                // A zoom that is not finite cannot be used to simplify the line, so the report is
                // dropped and the former view stays.
                if (!std::isfinite(zoom)) return;
                const View view{zoom, {south, west, north, east}};
                // A repeated report of the same view is skipped to spare a redraw. The dirty flag
                // overrides this: after sendTrack() the page may report the very view it had, and
                // the new line still has to be drawn.
                if (!lineDirty_ && view_ && view_->zoom == zoom &&
                    std::tie(view_->bounds.south, view_->bounds.west, view_->bounds.north,
                             view_->bounds.east) == std::tie(south, west, north, east))
                    return;
                view_ = view;
                drawLine();
            });
    connect(map_, &MapPage::withoutSandbox, this, &MapView::withoutSandbox);
    connect(map_, &MapPage::markClicked, this, &MapView::markClicked);
    connect(map_, &MapPage::lineClicked, this, &MapView::lineClicked);

    resize(kClientWidth, kClientHeight);
    // The default size is set first and a stored placement replaces it if it still fits the
    // screens present. One that does not fit is forgotten, which also makes startMapOnFirstShow()
    // centre the window.
    if (const auto& p = stored_.placement) {
        if (PlacementFits(p->geometry, AvailableScreenAreas())) {
            WindowFrame::place(this, p->geometry);
            if (p->maximized) setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            stored_.placement.reset();
        }
    }
}

MapView::~MapView() = default;

void MapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows must not centre the window again. saveSettings() reads the same flag to tell
    // whether the window was ever shown.
    if (firstShow_) {
        firstShow_ = false;
        startMapOnFirstShow();
    }
}

// Without a stored placement the window's middle goes onto the middle of the available screen
// area: with centres at (959, 519) and (399, 299), it moves to (560, 220).
void MapView::startMapOnFirstShow() {
    if (!stored_.placement) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    map_->start(startTimeoutMs_);
}

bool MapView::isMapReady() const { return map_->ready(); }

QString MapView::mapFailure() const { return map_->failure(); }

QWebEnginePage* MapView::page() const { return map_->page(); }

// A point without a position shows the last one before it that has one (before the first:
// the first).
const GeoPoint* MapView::marker() const {
    // markerPoint_ is -1 without a marker; otherwise it must be a valid index, since the iterators
    // below are made from it unchecked. The pointer returned looks into points_ and is good until
    // that vector changes.
    if (markerPoint_ < 0) return nullptr;
    const auto placed = [](const GeoPoint& p) { return p.placed(); };
    const auto at = points_.begin() + markerPoint_;
    // A reverse iterator made from at + 1 refers to the element at at, so the search begins with
    // the marker's own point. With positions at indexes 1 and 3 only, marker 2 shows 1, marker 3
    // shows 3 and marker 0 falls through to the forward search, which finds 1.
    const auto before = std::find_if(std::make_reverse_iterator(at + 1), points_.rend(), placed);
    if (before != points_.rend()) return &*before;
    const auto after = std::find_if(at + 1, points_.end(), placed);
    return after != points_.end() ? &*after : nullptr;
}

// Runs when the page reports ready and brings it up to date from the members, since calls made
// earlier had no effect.
void MapView::sendAll() {
    // The profile first: it takes its room from the map, which the track is fitted to.
    sendProfile();
    sendTrack();
    sendMarks();
    sendPhotos();
    sendLegend();
    sendCompared();
}

// The page fits itself to the bounds and reports its view; the line follows from there.
void MapView::sendTrack() {
    // A send that AddTrackPoint() queued is covered by this one; its timer finds the flag cleared
    // and does nothing.
    trackSendQueued_ = false;
    QString bounds = QStringLiteral("null");
    const auto first =
        std::find_if(points_.begin(), points_.end(), [](const GeoPoint& p) { return p.placed(); });
    // Bounds go along only when a fit is due and some point has a position; otherwise the page
    // gets null. Points added to a shown track therefore ask for no new fit.
    if (fitPending_ && first != points_.end()) {
        GeoPoint low = *first, high = *first;
        for (const GeoPoint& p : points_) {
            if (!p.placed()) continue;
            // Grows the box around the placed points, starting from the first of them. Points (50,
            // 8) and (51, 7) give low (50, 7) and high (51, 8), sent as [50,7,51,8]: south, west,
            // north, east.
            low = {std::min(low.lat, p.lat), std::min(low.lon, p.lon)};
            high = {std::max(high.lat, p.lat), std::max(high.lon, p.lon)};
        }
        std::string b = "[";
        for (double v : {low.lat, low.lon, high.lat, high.lon}) {
            AppendShortest(b, v);
            b += ',';
        }
        // Overwrites the comma left after the last number.
        b.back() = ']';
        bounds = QString::fromLatin1(b.c_str());
    }
    // The points may have changed, so the simplifier is out of date; drawLine() rebuilds it when
    // it next runs.
    simplifiedCurrent_ = false;
    // Lets the next view report through to drawLine() even if zoom and bounds are the same as
    // before.
    lineDirty_ = true;
    map_->runScript(
        QStringLiteral("tsSetTrack(%1,%2);")
            .arg(lineVisible_ ? QStringLiteral("true") : QStringLiteral("false"), bounds));
    // Before the page is ready the script was dropped, so the fit stays due and sendAll() sends
    // the bounds again.
    if (map_->ready()) fitPending_ = false;
    sendMarker();
}

// Draws the line for the last view reported. While the line is hidden, no view is known or the
// page is not ready, it returns with lineDirty_ untouched, so the drawing is still owed.
void MapView::drawLine() {
    if (!lineVisible_ || !view_ || !map_->ready()) return;
    lineDirty_ = false;
    // The simplifier serves each zoom, so panning and zooming reuse it and only a change of the
    // points builds a new one.
    if (!simplifiedCurrent_) {
        simplified_ = TrackSimplifier(points_);
        simplifiedCurrent_ = true;
    }
    // The bins belong to points by index. If the counts differ, as after AddTrackPoint() on a
    // coloured track, the line is drawn in one colour until setColouring() supplies bins for all
    // points.
    const bool scaled = colouring_.any && bins_.size() == points_.size();
    const TrackRuns runs = simplified_.runs(view_->zoom, view_->bounds, scaled ? &bins_ : nullptr);
    // One group for each colour, with an extra bin beyond the scale for points without a value.
    // Without a scale, everything goes into a single group 0.
    const std::vector<BinRuns> groups =
        scaled ? RunsByBin(runs, bins_, kColourBins + 1) : std::vector<BinRuns>{{0, runs}};
    const std::vector<Rgb> scale = ColourScale(colouring_.redToGreen);

    // The argument is a list of [colour, opacity, runs], a run being a list of [lat, lon]; for
    // example [['#ff0000',0.5,[[[50,8],[51,7]]]]].
    std::string s = "tsDrawTrack([";
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g) s += ',';
        const auto bin = static_cast<size_t>(groups[g].bin);
        // A bin past the end of the scale is the one without a value and gets the grey.
        const QString colour = !scaled              ? QString::fromLatin1(kLineColour)
                               : bin < scale.size() ? HexColour(scale[bin])
                                                    : QString::fromLatin1(kNoValueColour);
        s += "['" + colour.toStdString() + "',";
        AppendShortest(s, scaled ? kScaleOpacity : kLineOpacity);
        s += ",[";
        const TrackRuns& pieces = groups[g].runs;
        for (size_t r = 0; r < pieces.size(); ++r) {
            if (r) s += ',';
            s += '[';
            const std::vector<int>& run = pieces[r];
            for (size_t k = 0; k < run.size(); ++k) {
                if (k) s += ',';
                // Runs hold indexes into points_, not coordinates, so the simplifier and the
                // points must belong together.
                const GeoPoint& p = points_[static_cast<size_t>(run[k])];
                s += '[';
                AppendShortest(s, p.lat);
                s += ',';
                AppendShortest(s, p.lon);
                s += ']';
            }
            s += ']';
        }
        s += "]]";
    }
    s += "]);";
    map_->runScript(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())));
}

// Updates the status line, the profile's cursor and the map marker. The last two are independent:
// a point without a position can still be marked in the profile.
void MapView::sendMarker() {
    showStatus();
    // The profile can be shorter than the track when points were added after it was read, so the
    // index is checked against it.
    if (profile_.any && markerPoint_ >= 0 &&
        static_cast<size_t>(markerPoint_) < profile_.height.size()) {
        const auto at = static_cast<size_t>(markerPoint_);
        std::string s = "tsMarkProfile(" + std::to_string(markerPoint_ + 1);
        for (double v : {profile_.distance[at], profile_.seconds[at],
                         static_cast<double>(profile_.height[at])}) {
            s += ',';
            // A missing value is not finite and has no number text that JavaScript could read, so
            // null takes its place.
            if (std::isfinite(v))
                AppendShortest(s, v);
            else
                s += "null";
        }
        s += ");";
        map_->runScript(QString::fromLatin1(s.c_str()));
    }
    // marker() may give another point's position, but the number sent is still the marker's own.
    // If point 5 has no position and point 3 is the last placed one before it, the page gets the
    // place of 3 with the number 5.
    if (const GeoPoint* p = marker()) {
        std::string s = "tsMoveMarker(";
        AppendShortest(s, p->lat);
        s += ',';
        AppendShortest(s, p->lon);
        s += ',' + std::to_string(markerPoint_ + 1) + ");";
        map_->runScript(QString::fromLatin1(s.c_str()));
    }
}

// The status line is refreshed first because it measures from home, which is one of the marks.
void MapView::sendMarks() {
    showStatus();
    QJsonArray faults;
    for (const FaultMark& f : marks_.faults)
        faults.append(
            QJsonArray{f.lat, f.lon, f.row, f.column, f.error, QString::fromStdString(f.text)});
    QJsonArray checks;
    for (const CheckMark& c : marks_.checks)
        checks.append(QJsonArray{c.lat, c.lon, c.row, c.fail, QString::fromStdString(c.text)});
    const auto place = [](const Position& p, const QString& label, const QString& detail,
                          bool lost) {
        return QJsonObject{{"lat", p.lat},   {"lon", p.lon},     {"point", p.row},
                           {"label", label}, {"detail", detail}, {"lost", lost}};
    };
    // Both stay null when the track has no such mark, and the page then gets null for it.
    QJsonValue home, end;
    if (marks_.home)
        home = place(*marks_.home, QStringLiteral("Home"),
                     QStringLiteral("Home: point %1").arg(marks_.home->row), false);
    if (const auto& e = marks_.end) {
        // A log that was cut short has no true end, so its last point is named and flagged as the
        // last known position.
        const QString label =
            e->cutShort ? QStringLiteral("Last known position") : QStringLiteral("End");
        QString detail = QStringLiteral("%1: point %2").arg(label).arg(e->position.row);
        if (!e->time.empty()) detail += QStringLiteral(", ") + QString::fromStdString(e->time);
        if (e->height) detail += QStringLiteral(", height %1 m").arg(Number(*e->height, 1));
        if (e->gpsHeight)
            detail += QStringLiteral(", GPS height %1 m").arg(Number(*e->gpsHeight, 1));
        end = place(e->position, label, detail, e->cutShort);
    }
    // The arg() call with several texts replaces all places in one pass, so a "%1" inside a fault
    // or check text is left as it is. Chained arg() calls would fill it in.
    map_->runScript(QStringLiteral("tsSetFaults(%1);tsSetChecks(%2);tsSetPlaces(%3,%4);")
                        .arg(Json(faults), Json(checks), Json(home), Json(end)));
}

// Both axes go at once, so the page switches between them by itself.
void MapView::sendProfile() {
    if (!profile_.any) {
        map_->runScript(QStringLiteral("tsSetProfile(null);"));
        return;
    }
    const std::vector<float>& h = profile_.height;
    // The range covers finite heights only: nothing, 120 and 95 give 95 to 120. The flag keeps the
    // starting zeros out of it; without it a flight above zero would get a low of 0.
    double low = 0, high = 0;
    bool first = true;
    for (float v : h) {
        if (!std::isfinite(v)) continue;
        low = first ? v : std::min<double>(low, v);
        high = first ? v : std::max<double>(high, v);
        first = false;
    }
    // Rounds to two decimals to keep the script short: 12.3456 becomes 12.35.
    const auto centimetres = [](double v) { return std::round(v * 100) / 100; };
    std::string s = "tsSetProfile({title:'Barometric height',min:";
    AppendShortest(s, centimetres(low));
    s += ",max:";
    AppendShortest(s, centimetres(high));
    s += ",minText:'" + (Comma(low, 1) + QStringLiteral(" m")).toStdString() + "',maxText:'" +
         (Comma(high, 1) + QStringLiteral(" m")).toStdString() + "',axes:{";
    bool anyAxis = false;
    // Appends one axis to the script, or nothing if the outline is empty. The values in x must
    // match the heights index by index.
    const auto axis = [&](const char* name, const std::vector<double>& x,
                          const std::function<QString(double)>& text) {
        const std::vector<int> kept = ProfileOutline(x, h, kProfileBuckets);
        if (kept.empty()) return;
        // The range comes from the kept points, as these are the ones the page gets.
        double xLow = x[static_cast<size_t>(kept.front())], xHigh = xLow;
        if (anyAxis) s += ',';
        anyAxis = true;
        s += std::string(name) + ":{points:[";
        for (size_t k = 0; k < kept.size(); ++k) {
            const auto i = static_cast<size_t>(kept[k]);
            xLow = std::min(xLow, x[i]);
            xHigh = std::max(xHigh, x[i]);
            if (k) s += ',';
            // To the centimetre and the hundredth of a second: far finer than a pixel.
            AppendShortest(s, centimetres(x[i]));
            s += ',';
            AppendShortest(s, centimetres(h[i]));
            s += ',';
            // The point's number counted from 1, the same count that tsMarkProfile gets.
            AppendInteger(s, kept[k] + 1);
        }
        s += "],min:";
        AppendShortest(s, xLow);
        s += ",max:";
        AppendShortest(s, xHigh);
        s += ",minText:'" + text(xLow).toStdString() + "',maxText:'" + text(xHigh).toStdString() +
             "'}";
    };
    axis("distance", profile_.distance, DistanceText);
    axis("time", profile_.seconds, [](double seconds) {
        return QString::fromStdString(DurationText(seconds, Hours::FromAnHourOn));
    });
    s += "}});";
    // Without any axis there is nothing to plot, so the text built so far is dropped and the page
    // gets null, as for a track without a profile.
    map_->runScript(anyAxis ? QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
                            : QStringLiteral("tsSetProfile(null);"));
}

QString MapView::statusText() const { return status_->text(); }

// Needs both a marker and a home mark; without either the line is emptied. It uses the marker's
// own point and not marker(), so it can say "no position" while the map shows a nearby point.
void MapView::showStatus() {
    QString text;
    if (markerPoint_ >= 0 && marks_.home) {
        const QString point =
            QStringLiteral("Point %1")
                .arg(QString::fromStdString(GroupedIntegerText(markerPoint_ + 1)));
        const GeoPoint& p = points_[static_cast<size_t>(markerPoint_)];
        const Position& home = *marks_.home;
        if (!p.placed()) {
            text = point + QStringLiteral(": no position");
        } else {
            // 0.05 is where the one-decimal text would stop reading as zero metres, so a distance
            // of zero is never shown with a bearing.
            const double metres = HaversineMetres(home.lat, home.lon, p.lat, p.lon);
            // Under a decimetre the bearing is the GPS's noise.
            if (metres < 0.05) {
                text = point + QStringLiteral(": at home");
            } else {
                // Rounded first and wrapped after: 359.7 rounds to 360 and becomes 0. The other
                // way round it would read 360.
                const double bearing = std::fmod(
                    std::round(InitialBearingDegrees(home.lat, home.lon, p.lat, p.lon)), 360.0);
                text = point + QStringLiteral(": %1 from home, bearing %2°")
                                   .arg(DistanceText(metres), Comma(bearing, 0));
            }
        }
    }
    status_->setText(text);
}

void MapView::sendPhotos() {
    QJsonArray photos;
    for (const PhotoMark& p : photos_)
        photos.append(QJsonArray{p.lat, p.lon, QString::fromStdString(p.name)});
    map_->runScript(QStringLiteral("tsSetPhotos(%1);").arg(Json(photos)));
}

void MapView::sendLegend() {
    QJsonValue legend;
    if (colouring_.any) {
        QJsonArray colours;
        for (Rgb c : ColourScale(colouring_.redToGreen)) colours.append(HexColour(c));
        // A wide range needs no decimals, a narrow one does: 0 to 120 reads "0" and "120", while
        // 11.1 to 12.6 gets two decimals, so its ends stay distinct.
        const int decimals = colouring_.max - colouring_.min >= 20 ? 0 : 2;
        legend = QJsonObject{{"by", QString::fromStdString(colouring_.colourBy)},
                             {"title", QString::fromStdString(colouring_.title)},
                             {"min", colouring_.min},
                             {"max", colouring_.max},
                             {"minText", Number(colouring_.min, decimals)},
                             {"maxText", Number(colouring_.max, decimals)},
                             {"colours", colours}};
    }
    map_->runScript(QStringLiteral("tsSetLegend(%1);").arg(Json(legend)));
}

void MapView::fillColourBox() {
    colourBox_->clear();
    for (const ColourChoice& c : kFixedChoices)
        colourBox_->addItem(QString::fromLatin1(c.caption),
                            QString::fromLatin1(c.key.data(), qsizetype(c.key.size())));
    if (!colourColumns_.empty()) colourBox_->insertSeparator(colourBox_->count());
    // A log column's key is a fixed prefix with the column's name behind it, which tells it apart
    // from the fixed choices.
    for (const std::string& name : colourColumns_)
        colourBox_->addItem(
            QString::fromStdString(name),
            QString::fromLatin1(kColourByColumn.data(), qsizetype(kColourByColumn.size())) +
                QString::fromStdString(name));
    // findData() gives -1 if this log lacks the stored column, and the first entry is shown.
    // stored_.colourBy is left alone, so the choice returns once setColourColumns() brings the
    // column back.
    const int at = colourBox_->findData(stored_.colourBy);
    colourBox_->setCurrentIndex(std::max(at, 0));
}

void MapView::setColourColumns(const std::vector<std::string>& columns) {
    colourColumns_ = columns;
    fillColourBox();
}

void MapView::chooseColour(int index) {
    const QString key = colourBox_->itemData(index).toString();
    // Choosing the same entry again would have the track coloured anew for nothing.
    if (key == stored_.colourBy) return;
    stored_.colourBy = key;
    // Only announces the choice; the colours change when setColouring() is called with the new
    // values.
    emit colourByChosen(key);
}

// Works out a bin for each value once, so that drawLine() can reuse them at every zoom. Before the
// page is ready, both calls below have no effect and sendAll() makes up for it.
void MapView::setColouring(TrackColouring colouring) {
    colouring_ = std::move(colouring);
    bins_ = ColourBinsOf(colouring_);
    lineDirty_ = true;
    sendLegend();
    drawLine();
}

void MapView::setMarks(MapMarks marks) {
    marks_ = std::move(marks);
    sendMarks();
}

void MapView::setPhotos(std::vector<PhotoMark> photos) {
    photos_ = std::move(photos);
    sendPhotos();
}

void MapView::setComparedTracks(std::vector<ComparedTrack> tracks) {
    compared_ = std::move(tracks);
    sendCompared();
}

void MapView::setComparedMarkers(std::vector<std::optional<GeoPoint>> at) {
    // With nothing shown and nothing to show, no script is sent. An empty list after a filled one
    // does go out, so that the old markers can be taken away.
    if (at.empty() && comparedAt_.empty()) return;
    comparedAt_ = std::move(at);
    QJsonArray marks;
    // Markers belong to compared tracks by index and take their colours. A track without a
    // position gets null rather than being left out, which would shift the ones behind it.
    for (size_t k = 0; k < comparedAt_.size() && k < compared_.size(); ++k)
        marks.append(comparedAt_[k]
                         ? QJsonValue(QJsonArray{comparedAt_[k]->lat, comparedAt_[k]->lon,
                                                 compared_[k].colour.name()})
                         : QJsonValue());
    map_->runScript(QStringLiteral("tsMoveCompared(%1);").arg(Json(marks)));
}

void MapView::sendCompared() {
    // A line of a few thousand points a flight is plenty beside the shown track.
    constexpr size_t kMaxPoints = 4000;
    QJsonArray tracks;
    for (const ComparedTrack& t : compared_) {
        // Takes every step-th point so that at most 4000 remain: 3999 points give step 1, 10000
        // give step 3 and 3334 points.
        const size_t step = std::max<size_t>(1, t.points.size() / kMaxPoints + 1);
        QJsonArray runs, run;
        for (size_t i = 0; i < t.points.size(); i += step) {
            const GeoPoint& p = t.points[i];
            if (p.placed()) {
                // A sampled point without a position ends the run, so the line has a gap there
                // instead of a straight stroke across it. Several such points in a row add no
                // empty runs.
                run.append(QJsonArray{p.lat, p.lon});
            } else if (!run.isEmpty()) {
                runs.append(run);
                run = QJsonArray();
            }
        }
        if (!run.isEmpty()) runs.append(run);
        tracks.append(QJsonArray{t.colour.name(), t.name, runs});
    }
    map_->runScript(QStringLiteral("tsSetCompared(%1);").arg(Json(tracks)));
}

// The numbers come from the page, so a point outside the track is ignored and a column below 1
// becomes -1, meaning none.
void MapView::markClicked(int point, int column) {
    if (point >= 1 && point <= static_cast<int>(points_.size()))
        emit pointChosen(point, column >= 1 ? column : -1);
}

void MapView::lineClicked(double lat, double lon, double zoom) {
    if (!lineVisible_ || !std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(zoom)) return;
    // Between a change of the points and the next drawing, the simplifier describes a line that no
    // longer matches points_, and its indexes could be wrong.
    if (!simplifiedCurrent_) return;
    const int point = simplified_.nearest(lat, lon, zoom, kClickPixels);
    // nearest() gives an index from 0, or a negative number if nothing lies within the click
    // distance; the signal counts from 1.
    if (point >= 0) emit pointChosen(point + 1, -1);
}

void MapView::BeginTrack() {
    // The first show also starts the page through showEvent(). The calls further down may then
    // have no effect yet, and sendAll() repeats them later.
    show();
    // Opens the way for AddTrackPoint(), ShowMarkerAt() and EndTrack(), which do nothing before a
    // track was begun.
    hasLine_ = true;
    points_.clear();
    simplifiedCurrent_ = false;
    // Hidden until EndTrack(), so the points can come in one by one without a drawing for each.
    lineVisible_ = false;
    fitPending_ = false;
    // A marker without its track would point at the previous flight; so would its marks.
    markerPoint_ = -1;
    marks_ = {};
    profile_ = {};
    colouring_ = {};
    bins_.clear();
    // The profile stays until the track ends: hiding it and showing the next one would resize
    // the map twice, and draw the line for each size.
    sendTrack();
    sendMarks();
    sendPhotos();
    sendLegend();
}

void MapView::AddTrackPoint(double lat, double lon) {
    if (!hasLine_) return;
    points_.push_back({lat, lon});
    simplifiedCurrent_ = false;
    // A hidden line is sent whole when it ends; a shown one once the caller is done.
    if (lineVisible_ && !trackSendQueued_) {
        // One send is queued however many points arrive before control returns to the event loop:
        // a hundred added in one go cause a single sendTrack().
        trackSendQueued_ = true;
        // Naming this as the context drops the call if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (trackSendQueued_) sendTrack();
        });
    }
}

void MapView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Said only if the close went through; a refused one leaves the window open.
    if (event->isAccepted()) emit closedByUser();
}

void MapView::ShowMarkerAt(int row) {
    if (!hasLine_) return;
    // Rows count from 1. One outside the track is ignored and the marker stays where it was.
    const int point = row - 1;
    if (point < 0 || point >= static_cast<int>(points_.size())) return;
    markerPoint_ = point;
    sendMarker();
}

void MapView::EndTrack() {
    if (!hasLine_) return;
    lineVisible_ = true;
    // Has to be set before sendTrack(), which reads it to decide whether to send the bounds.
    fitPending_ = true;
    markerPoint_ = points_.empty() ? -1 : 0;
    // Before the track, for the same reason as in sendAll(): the map must have its final size when
    // the page fits the track to it.
    sendProfile();
    sendTrack();
}

// Returns a text for the user if the track cannot be shown, and an empty one on success. A table
// without the needed columns also gives an empty text: the map is just left without a track.
QString MapView::RefreshTrack(const LogTable& table) {
    BeginTrack();
    MapTrack track = ReadMapTrack(table);
    if (!track.hasColumns) {
        // BeginTrack() emptied the profile but left the former one on the page. EndTrack() is not
        // reached on this way out, so it is taken down here, as it is after a read error.
        sendProfile();
        return {};
    }
    // The title serves as a progress text meanwhile; the former caption is put back if the track
    // cannot be read.
    const QString caption = windowTitle();
    setWindowTitle(QStringLiteral("Processing %1 lines - please wait...").arg(table.rowCount()));
    if (!track.ok()) {
        sendProfile();
        setWindowTitle(caption);
        return QString::fromStdString(track.error) + QStringLiteral(" - the map shows no track.");
    }
    points_ = std::move(track.points);
    // Reads the points as well as the table, so it has to follow the move into points_.
    profile_ = ReadHeightProfile(table, points_);
    simplifiedCurrent_ = false;
    setWindowTitle(QString::fromLatin1(kTrackCaption));
    EndTrack();
    return {};
}

QString MapView::tileProblem() const { return problem_->text(); }

// An empty text means the problem is over and gives the bar's room back to the map.
void MapView::showTileProblem(const QString& problem) {
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

void MapView::chooseSource(int index) {
    const auto kind = static_cast<TileSourceChoice::Kind>(index);
    if (kind == TileSourceChoice::Kind::Mbtiles) {
        const QString file = dialogs_->openFileName(
            this, QStringLiteral("MBTiles files (*.mbtiles);;All files (*)"),
            stored_.tileFile.isEmpty() ? QString() : QFileInfo(stored_.tileFile).absolutePath());
        // On cancel the box already shows the new entry, so it is set back to the source really in
        // use. Nothing has been stored by then.
        if (file.isEmpty()) {
            sourceBox_->setCurrentIndex(static_cast<int>(tiles_->kind()));
            return;
        }
        stored_.tilePreset = QStringLiteral("MBTiles");
        stored_.tileFile = file;
        // Kept in the settings too, so that "Online" finds its former source again after a
        // restart.
        stored_.onlinePreset = onlinePreset_;
    } else if (kind == TileSourceChoice::Kind::Folder) {
        const QString folder =
            dialogs_->openFolderName(this, QStringLiteral("Tile folder"), stored_.tileFolder);
        if (folder.isEmpty()) {
            sourceBox_->setCurrentIndex(static_cast<int>(tiles_->kind()));
            return;
        }
        stored_.tilePreset = QStringLiteral("Folder");
        stored_.tileFolder = folder;
        stored_.onlinePreset = onlinePreset_;
    } else {
        stored_.tilePreset = onlinePreset_;
    }
    useTileSource();
    settings_.saveMapView(stored_);
}

// The service takes the new source first; the box, the save action and the page are then set from
// what the service reports.
void MapView::useTileSource() {
    tiles_->setSource(stored_.tileChoice(), stored_.tiles());
    sourceBox_->setCurrentIndex(static_cast<int>(tiles_->kind()));
    saveArea_->setEnabled(tiles_->kind() == TileSourceChoice::Kind::Online);
    map_->setTiles(
        {tiles_->urlTemplate(), tiles_->attributionHtml(), tiles_->kindName(), tiles_->maxZoom()});
}

// Empty if no point has a position. GeoBox takes west, south, east, north, unlike the bounds sent
// to the page, which begin with the south.
std::optional<GeoBox> MapView::trackBox() const {
    std::optional<GeoBox> box;
    for (const GeoPoint& p : points_) {
        if (!p.placed()) continue;
        if (!box) box = GeoBox{p.lon, p.lat, p.lon, p.lat};
        box = GeoBox{std::min(box->west, p.lon), std::min(box->south, p.lat),
                     std::max(box->east, p.lon), std::max(box->north, p.lat)};
    }
    return box;
}

// Gives true only when the file was written; a missing track, an empty cache, a cancelled dialog
// and a failed write all give false.
bool MapView::saveAreaTiles() {
    const QString caption = QStringLiteral("Save the tiles of this area");
    const std::optional<GeoBox> area = hasLine_ ? trackBox() : std::nullopt;
    const TileCache* cache = tiles_->cache();
    if (!area) {
        dialogs_->message(this,
                          QStringLiteral("There is no track on the map to save the tiles of."));
        return false;
    }
    // Without a cache the plan is empty and ends in the same message as a cache without tiles of
    // this area.
    const AreaTiles plan = cache ? CachedTilesOfArea(*cache, *area) : AreaTiles{};
    if (plan.tiles.empty()) {
        dialogs_->message(this, QStringLiteral("The tile cache holds no tiles of this area yet: "
                                               "look at it on the map with network first."));
        return false;
    }
    // Takes the zoom range from the first and last tile, which relies on the plan being ordered by
    // zoom.
    int low = plan.tiles.front().id.z, high = plan.tiles.back().id.z;
    const QString zooms = low == high ? QStringLiteral("zoom %1").arg(low)
                                      : QStringLiteral("zooms %1 to %2").arg(low).arg(high);
    const QString question =
        QStringLiteral(
            "%1 tiles (%2, %3) of this area are in the cache. Save them into a new "
            "MBTiles file? Nothing is downloaded.")
            .arg(QLocale::c().toString(static_cast<qlonglong>(plan.tiles.size())),
                 QLocale::c().formattedDataSize(plan.bytes, 1, QLocale::DataSizeTraditionalFormat),
                 zooms);
    if (!dialogs_->confirm(this, caption, question)) return false;
    const QString out = dialogs_->saveFileName(this, QStringLiteral("area.mbtiles"),
                                               QStringLiteral("MBTiles file (*.mbtiles)"), caption);
    if (out.isEmpty()) return false;
    // An empty text means success. The file's name without its last suffix is passed along, so
    // "alps.v2.mbtiles" gives "alps.v2".
    const std::string error = SaveCachedArea(
        *cache, *area, out.toStdString(), QFileInfo(out).completeBaseName().toStdString(),
        AttributionText(stored_.tiles().attribution).toStdString());
    if (!error.empty()) {
        dialogs_->critical(this, QStringLiteral("ERROR"), QString::fromStdString(error));
        return false;
    }
    return true;
}

void MapView::saveSettings() {
    // A window never shown keeps the placement it had.
    if (!firstShow_) {
        WindowPlacement p;
        p.maximized = isMaximized();
        p.geometry = WindowFrame::of(this);
        stored_.placement = p;
    }
    // Writes all of stored_, so a colour chosen since the last save is kept as well.
    settings_.saveMapView(stored_);
}

}  // namespace ts
