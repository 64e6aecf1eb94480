#include "mapview.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "../photolog/photofolder.h"
#include "../support/gpxlog.h"
#include "formstestsupport.h"
#include "googleearthexport.h"
#include "mainstatusbar.h"
#include "photologdialog.h"
#include "replaybar.h"
#include "tileservice.h"
#include "tilesource.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

constexpr int kPageWait = 30000;

// The browser talks to the GUI thread all the time: waits run a real event loop, since the
// polling of QTest::qWaitFor slows it down many times over.
void RunEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitForMap(MapView& map) {
    if (map.isMapReady()) return true;
    QSignalSpy ready(&map, &MapView::mapReady);
    return ready.wait(kPageWait);
}

// Runs a script on the page and gives back its value; none after kPageWait. A reply after the
// wait (the page answers every script, at its end at the latest) still finds where to write.
QVariant PageValue(MapView& map, const QString& script) {
    struct Reply {
        QEventLoop loop;
        QVariant value;
    };
    const auto reply = std::make_shared<Reply>();
    map.page()->runJavaScript(script, [reply](const QVariant& v) {
        reply->value = v;
        reply->loop.quit();
    });
    QTimer::singleShot(kPageWait, &reply->loop, &QEventLoop::quit);
    reply->loop.exec();
    return reply->value;
}

QVariantMap ReadPageState(MapView& map) {
    return QJsonDocument::fromJson(
               PageValue(map, QStringLiteral("trackState()")).toString().toUtf8())
        .toVariant()
        .toMap();
}

// What the page draws: track points, visibility, marker and marks, read back from the browser
// once the line for its view has come back from the window and been painted.
QVariantMap PageState(MapView& map) {
    QVariantMap state = ReadPageState(map);
    for (int i = 0; i < 300 && !state.value("drawn").toBool(); ++i) {
        RunEventsFor(20);
        state = ReadPageState(map);
    }
    return state;
}

// Runs a script on the page and waits until it has.
// Its value is not wanted: one such as a Leaflet layer never comes back from the page.
void RunScript(MapView& map, const QString& script) {
    PageValue(map, script + QStringLiteral(";\nnull"));
}

// Whether the page can load `url` into a new element of `tag`: "read" or "refused".
QString PageLoads(MapView& map, const QString& tag, const QString& url) {
    map.page()->runJavaScript(
        QString("(() => { window.tsProbe = ''; const e = document.createElement('%1');"
                "  e.onload = () => { window.tsProbe = 'read'; };"
                "  e.onerror = () => { window.tsProbe = 'refused'; };"
                "  e.src = '%2'; document.head.appendChild(e); })()")
            .arg(tag, url));
    QString answer;
    for (int i = 0; i < 200 && answer.isEmpty(); ++i) {
        RunEventsFor(50);
        answer = PageValue(map, "window.tsProbe").toString();
    }
    return answer;
}

QPair<double, double> Marker(const QVariantMap& state) {
    return {state.value("markerLat").toDouble(), state.value("markerLon").toDouble()};
}

QPair<double, double> PointOfRow(int row) {
    return {48.0 + row / 10000.0, 11.0 + row / 10000.0};  // as FlightGpx writes them
}

bool Near(QPair<double, double> a, QPair<double, double> b) {
    return qAbs(a.first - b.first) < 1e-9 && qAbs(a.second - b.second) < 1e-9;
}

// A tile server on a free local port: one PNG for every address, cacheable for a day.
class TileServer : public QObject {
  public:
    TileServer() {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(200, 230, 190));
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n")) return;
                    const QByteArray target = request->split(' ').value(1);
                    request->clear();
                    ++requests;
                    // The world view a page starts with is left at once for the track's, and
                    // its tiles may be cut off before they are cached: only the track's count.
                    if (served.contains(target) && !target.startsWith("/0/") &&
                        !target.startsWith("/1/"))
                        ++repeats;
                    served.insert(target);
                    const QByteArray date = QLocale::c()
                                                .toString(QDateTime::currentDateTimeUtc(),
                                                          "ddd, dd MMM yyyy hh:mm:ss 'GMT'")
                                                .toLatin1();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nDate: " + date +
                                  "\r\nCache-Control: max-age=86400\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    void stop() { server_.close(); }
    QString urlTemplate() const {
        // Unique per server, so tiles cached by an earlier run never answer for this one.
        return QString("http://127.0.0.1:%1/{z}/{x}/{y}.png?run=%2")
            .arg(server_.serverPort())
            .arg(run_);
    }
    int requests = 0;
    int repeats = 0;  // requests for a tile of the track's view the server had already sent
    QSet<QByteArray> served;
    const qint64 run_ = QDateTime::currentMSecsSinceEpoch();

  private:
    QTcpServer server_;
    QByteArray png_;
};

// A map window of its own, with the given tile template (or [GMaps] keys), showing one short
// track.
struct TileMap {
    explicit TileMap(const QString& urlTemplate) : TileMap(QVariantMap{{"TileUrl", urlTemplate}}) {}
    explicit TileMap(const QVariantMap& keys) {
        QSettings ini(dir.filePath("s.ini"), QSettings::IniFormat);
        for (auto it = keys.begin(); it != keys.end(); ++it)
            ini.setValue("GMaps/" + it.key(), it.value());
        ini.sync();
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        map = std::make_unique<MapView>(*settings);
        map->BeginTrack();
        map->AddTrackPoint(47.5, 8.5);
        map->AddTrackPoint(47.51, 8.52);
        map->EndTrack();
    }
    // The page state once the tiles have loaded or failed, or after about 20 seconds.
    // `sent`: how many tiles a server has sent to this page; they must all have arrived
    // (and so be in the cache) before the page counts as settled.
    QVariantMap settledState(const std::function<int()>& sent = {}) {
        if (!WaitForMap(*map)) return {};
        const auto done = [](const QVariantMap& s) {
            return s.value("tilesLoaded").toInt() + s.value("tileErrors").toInt();
        };
        QVariantMap s = PageState(*map);
        for (int i = 0; i < 100 && done(s) == 0; ++i) {
            RunEventsFor(100);
            s = PageState(*map);
        }
        // The rest of the visible tiles: until their count has stayed the same for half a
        // second, as a slow machine may take longer for them than for the first.
        int seen = -1;
        for (int i = 0; i < 40; ++i) {
            const int now = done(PageState(*map));
            if (now == seen && (!sent || now >= sent())) break;
            seen = now;
            RunEventsFor(500);
        }
        return PageState(*map);
    }
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MapView> map;
};

// A log of `points` points on FlightGpx's line, with the rows of `unplaced` logged as `how`:
// "0/0", "sat 0" (a position the GPS could not fix, off the line) or "fix none" (the same).
QString UnplacedGpx(int points, const QList<int>& unplaced, const QString& how) {
    GpxLog log;
    for (int r = 1; r <= points; ++r) {
        const bool none = unplaced.contains(r);
        const auto [lat, lon] = none && how == "0/0" ? QPair<double, double>{0, 0}
                                : none               ? QPair<double, double>{47.5, 10.5}
                                                     : PointOfRow(r);
        log.point(QString::number(lat, 'f', 4).toStdString(),
                  QString::number(lon, 'f', 4).toStdString(),
                  {{"fix", none && how == "fix none" ? "none" : "3d"},
                   {"sat", none && how == "sat 0" ? "0" : "9"}},
                  {{"ele_raw", std::to_string(500 + r) + ".25"}});
    }
    return QString::fromStdString(log.text());
}

using Rows = QList<QPair<int, int>>;

// The slippy-map tile of a position, by its formulas.
std::array<int, 3> TileAt(double lat, double lon, int z) {
    const double n = std::pow(2.0, z), r = lat * M_PI / 180;
    return {z, int((lon + 180) / 360 * n),
            int((1 - std::log(std::tan(r) + 1 / std::cos(r)) / M_PI) / 2 * n)};
}

QByteArray SolidPng(QColor colour) {
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

void Sql(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Every tile from zoom 12 to 16 over the track of TileMap and a little around it, as an MBTiles
// file (bounds and zooms in its metadata) or a z/x/y folder; `bytes` for every tile.
void MakeTiles(const QString& path, bool folder, const QByteArray& bytes) {
    sqlite3* db = nullptr;
    if (!folder) {
        sqlite3_open(path.toUtf8().constData(), &db);
        Sql(db,
            "CREATE TABLE metadata (name TEXT, value TEXT);"
            "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
            " tile_data BLOB); BEGIN;"
            "INSERT INTO metadata VALUES ('format','png'),('minzoom','12'),('maxzoom','16'),"
            "('bounds','8.45,47.47,8.57,47.54'),('attribution','<b>Field</b> map');");
    }
    for (int z = 12; z <= 16; ++z) {
        const auto nw = TileAt(47.54, 8.45, z), se = TileAt(47.47, 8.57, z);
        for (int x = nw[1]; x <= se[1]; ++x)
            for (int y = nw[2]; y <= se[2]; ++y) {
                if (folder) {
                    const QString dir = QString("%1/%2/%3").arg(path).arg(z).arg(x);
                    QDir().mkpath(dir);
                    QFile f(QString("%1/%2.png").arg(dir).arg(y));
                    f.open(QIODevice::WriteOnly);
                    f.write(bytes);
                    continue;
                }
                sqlite3_stmt* s = nullptr;
                sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &s, nullptr);
                sqlite3_bind_int(s, 1, z);
                sqlite3_bind_int(s, 2, x);
                sqlite3_bind_int(s, 3, (1 << z) - 1 - y);
                sqlite3_bind_blob(s, 4, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                sqlite3_step(s);
                sqlite3_finalize(s);
            }
    }
    if (db) {
        Sql(db, "COMMIT;");
        sqlite3_close(db);
    }
}

// The colour of the page's pixel at the right edge, half way down the map.
QColor EdgePixel(MapView& map) {
    QWebEngineView* view = QWebEngineView::forPage(map.page());
    const QImage shot = view->grab().toImage();
    return shot.pixelColor(shot.width() - 12, shot.height() / 3);
}

// The mouse comes over the mark `mark` (a layer of the page) as a user's would: the events go
// to whatever element is topmost at its pixel, after leaving the one it was over. The texts of
// the tooltips then open.
QStringList HoverTexts(MapView& map, const QString& mark) {
    RunScript(map, QString("(() => { const m = %1;"
                           "  const box = document.getElementById('map').getBoundingClientRect();"
                           "  const p = tsMap.latLngToContainerPoint(m.getLatLng());"
                           "  const x = box.left + p.x, y = box.top + p.y;"
                           "  const target = document.elementFromPoint(x, y);"
                           "  const from = window.tsHovered;"
                           "  if (from && from !== target)"
                           "    from.dispatchEvent(new MouseEvent('mouseout', {bubbles: true,"
                           "      clientX: x, clientY: y, relatedTarget: target}));"
                           "  window.tsHovered = target;"
                           "  for (const type of ['mouseover', 'mousemove'])"
                           "    target.dispatchEvent(new MouseEvent(type, {bubbles: true,"
                           "      clientX: x, clientY: y})); })()")
                       .arg(mark));
    RunEventsFor(100);
    // A closed one fades out before it goes.
    return PageValue(map,
                     "Array.from(document.querySelectorAll('.leaflet-tooltip'))"
                     ".filter(t => t.style.opacity !== '0').map(t => t.textContent)")
        .toStringList();
}

// Haversine distance and initial bearing on the sphere the program uses, by hand.
constexpr double kRadius = 6371008.8;
double Radians(double degrees) { return degrees * M_PI / 180; }
double Metres(double lat1, double lon1, double lat2, double lon2) {
    const double a = std::pow(std::sin(Radians(lat2 - lat1) / 2), 2) +
                     std::cos(Radians(lat1)) * std::cos(Radians(lat2)) *
                         std::pow(std::sin(Radians(lon2 - lon1) / 2), 2);
    return 2 * kRadius * std::asin(std::sqrt(a));
}
double Bearing(double lat1, double lon1, double lat2, double lon2) {
    const double y = std::sin(Radians(lon2 - lon1)) * std::cos(Radians(lat2));
    const double x =
        std::cos(Radians(lat1)) * std::sin(Radians(lat2)) -
        std::sin(Radians(lat1)) * std::cos(Radians(lat2)) * std::cos(Radians(lon2 - lon1));
    return std::fmod(std::atan2(y, x) * 180 / M_PI + 360, 360);
}
QString Comma(double value, int decimals) {
    return QString::number(value, 'f', decimals).replace('.', ',');
}

// A flight at given positions, a second apart, with barometric heights (Altimeter, metres) and
// voltages.
struct Fix {
    double lat, lon, height, volts;
};
QString FixesGpx(const QList<Fix>& fixes) {
    GpxLog log;
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        const Fix& f = fixes[i];
        log.point(
            QString::number(f.lat, 'f', 6).toStdString(),
            QString::number(f.lon, 'f', 6).toStdString(),
            {{"time", ("2026-05-14T" + QTime(10, 0).addSecs(int(i)).toString("HH:mm:ss") + "Z")
                          .toStdString()}},
            {{"Altimeter", QString::number(f.height, 'f', 2).toStdString()},
             {"Voltage", QString::number(f.volts, 'f', 2).toStdString()}});
    }
    return QString::fromStdString(log.text());
}

// A harness whose map view is switched on before any load.
struct MapHarness : WindowHarness {
    MapHarness() {
        start();
        window->menus().googleMapsView->setChecked(true);
    }
    MapView& map() { return *window->mapView(); }
    bool waitForMap() { return WaitForMap(map()); }
};

}  // namespace

class MapViewTest : public QObject {
    Q_OBJECT
  private slots:
    // The track of a load is drawn whole and fitted, with the marker on row 1; selecting rows
    // moves it, and rows outside the track leave it alone.
    void loadDrawsTheTrackAndSelectionMovesTheMarker() {
        MapHarness h;
        QVERIFY(h.window->menus().openInGoogleEarth->isEnabled());
        QVERIFY(!h.map().isVisible());
        QCOMPARE(h.map().windowTitle(), QString("Google Map"));
        QVERIFY(h.load(h.write("f.gpx", FlightGpx(30).toUtf8())));
        QVERIFY(h.map().isVisible());
        QCOMPARE(h.map().windowTitle(), QString("Google Maps"));
        QVERIFY(h.waitForMap());

        QVariantMap s = PageState(h.map());
        QCOMPARE(h.map().trackPointCount(), 30);
        QCOMPARE(s.value("trackPoints").toInt(), 2);  // a straight line needs its ends only
        QVERIFY(s.value("visible").toBool());
        QVERIFY(Near(Marker(s), PointOfRow(1)));
        QVERIFY(s.value("zoom").toInt() > 10);  // fitted to a track of a few hundred metres

        h.window->SelectRow(30, -1);
        QVERIFY(Near(Marker(PageState(h.map())), PointOfRow(30)));
        h.window->SelectRow(7, -1);
        QVERIFY(Near(Marker(PageState(h.map())), PointOfRow(7)));
        for (int outside : {31, 500, 0, -3}) {
            h.window->SelectRow(outside, -1);
            QVERIFY2(Near(Marker(PageState(h.map())), PointOfRow(7)),
                     qPrintable(QString::number(outside)));
        }
    }

    // Faults where they happened (none where the point has no valid position), home and end;
    // a click on a mark or near the line selects its point. A log cut short ends at its last
    // known position.
    void faultsHomeAndEndAreMarkedAndClicksSelect() {
        MapHarness h;
        QString gpx = FlightGpx(20, {{3, 30}, {8, 12}, {15, 30}});
        gpx.replace("lat=\"48.0008\" lon=\"11.0008\"", "lat=\"0\" lon=\"0\"");
        QVERIFY(h.load(h.write("f.gpx", gpx.toUtf8())));
        QVERIFY(h.waitForMap());
        QCOMPARE(h.window->loadedLog().errorLines.size(), size_t(3));
        QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("faultMarkers").toInt(), 2);
        QCOMPARE(s.value("homePoint").toInt(), 1);
        QCOMPARE(s.value("endPoint").toInt(), 20);
        QCOMPARE(s.value("endLabel").toString(), QString("End"));

        RunScript(h.map(), "tsFaults.getLayers()[1].fire('click')");  // walk order: 3, 15
        QTRY_COMPARE(h.window->selectedRow(), 15);
        QCOMPARE(PageState(h.map()).value("markerPoint").toInt(), 15);
        RunScript(h.map(), "tsHost.trackClicked(48.0011, 11.0011, 17)");
        QTRY_COMPARE(h.window->selectedRow(), 11);
        RunScript(h.map(), "tsHost.trackClicked(50, 12, 17)");  // nowhere near: nothing
        RunEventsFor(200);
        QCOMPARE(h.window->selectedRow(), 11);

        const QString full = FlightGpx(20, {{3, 30}});
        const qsizetype cut = full.indexOf("<trkpt", full.indexOf("lat=\"48.0015\"")) + 30;
        QVERIFY(h.load(h.write("crash.gpx", full.left(cut).toUtf8())));
        s = PageState(h.map());
        QCOMPARE(s.value("endPoint").toInt(), 15);
        QCOMPARE(s.value("endLabel").toString(), QString("Last known position"));
        QCOMPARE(s.value("faultMarkers").toInt(), 1);
    }

    // "Colour track by": the legend spans the values' minimum and maximum, and the choice is
    // kept in the settings.
    void colourByAValueShowsItsRangeAndIsKept() {
        MapHarness h;
        QVERIFY(h.load(h.write("f.gpx", FlightGpx(20).toUtf8())));
        QVERIFY(h.waitForMap());
        QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("colourBy").toString(), QString());
        QVERIFY(s.value("legendMin").isNull());

        QComboBox* box = h.map().colourBox();
        const auto choose = [box](const QString& key) {
            const int i = box->findData(key);
            box->setCurrentIndex(i);
            emit box->activated(i);
            return i >= 0;
        };
        struct Range {
            QString key;
            double min, max;
        };
        double vMin = 99, vMax = 0;  // as FlightGpx writes "Voltage"
        for (int r = 1; r <= 20; ++r) {
            const double v = QString("%1.%2").arg(16 - r % 3).arg(r % 10).toDouble();
            vMin = qMin(vMin, v);
            vMax = qMax(vMax, v);
        }
        for (const Range& c : {Range{"voltage", vMin, vMax}, Range{"column:Current", 10.5, 16.5},
                               Range{"column:ele", 501.5, 520.5}}) {
            QVERIFY2(choose(c.key), qPrintable(c.key));
            s = PageState(h.map());
            QCOMPARE(s.value("colourBy").toString(), c.key);
            QVERIFY2(qAbs(s.value("legendMin").toDouble() - c.min) < 1e-4, qPrintable(c.key));
            QVERIFY2(qAbs(s.value("legendMax").toDouble() - c.max) < 1e-4, qPrintable(c.key));
            QVERIFY(s.value("trackPoints").toInt() > 2);  // each colour change is drawn
        }
        h.map().saveSettings();
        QCOMPARE(SettingsStore(h.settingsPath).loadMapView().colourBy, QString("column:ele"));

        // The next load keeps the choice; a log without the column draws one colour.
        QVERIFY(h.load(h.write("g.gpx", FlightGpx(5).toUtf8())));
        QCOMPARE(PageState(h.map()).value("colourBy").toString(), QString("column:ele"));
        QVERIFY(choose(""));
        s = PageState(h.map());
        QCOMPARE(s.value("colourBy").toString(), QString());
        QVERIFY(s.value("legendMax").isNull());
    }

    // The map's marker follows a replay as it follows any selection, at the log's own pace;
    // a click on a mark is a user's move and pauses it.
    void replayMovesTheMarkerAndAMarkClickPausesIt() {
        MapHarness h;
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(120, {{100, 30}}).toUtf8())));
        QVERIFY(h.waitForMap());
        PageState(h.map());
        ReplayBar* bar = h.window->replayBar();
        h.window->SelectRow(1, -1);
        bar->setSpeed(10);
        QElapsedTimer wall;
        wall.start();
        bar->togglePlay();
        RunEventsFor(1000);
        bar->togglePlay();
        const double logSeconds = wall.elapsed() * 1e-3 * 10;
        const int row = h.window->selectedRow();
        QVERIFY2(qAbs((row - 1) - logSeconds) <= 0.1 * logSeconds + 1,
                 qPrintable(QString("row %1 after %2 s of log time").arg(row).arg(logSeconds)));
        QCOMPARE(PageState(h.map()).value("markerPoint").toInt(), row);

        bar->togglePlay();
        QTRY_VERIFY(h.window->selectedRow() > row);
        RunScript(h.map(), "tsFaults.getLayers()[0].fire('click')");
        QTRY_VERIFY(!bar->playing());
        QCOMPARE(h.window->selectedRow(), 100);
        QCOMPARE(PageState(h.map()).value("markerPoint").toInt(), 100);
    }

    // The scale bar gives the map's metres per pixel; the status line the distance and the
    // bearing from home to the selected point, worked out here by hand.
    void scaleBarAndDistanceAndBearingFromHome() {
        MapHarness h;
        const double lat = 48, lon = 11;
        const double dLat = 100 / 111195.0;  // about 100 m north
        QList<Fix> fixes{{lat, lon, 0, 24},
                         {lat + dLat, lon, 5, 24},
                         {lat, lon + 0.002, 10, 24},
                         {lat - 0.013, lon - 0.02, 20, 24},
                         {0, 0, 20, 24},
                         {lat, lon, 0, 24}};
        QVERIFY(h.load(h.write("f.gpx", FixesGpx(fixes).toUtf8())));
        QVERIFY(h.waitForMap());
        for (int row : {2, 3, 4}) {
            h.window->SelectRow(row, -1);
            const Fix& f = fixes[row - 1];
            const double m = Metres(lat, lon, f.lat, f.lon);
            const QString distance = m < 1000 ? Comma(m, 1) + " m" : Comma(m / 1000, 2) + " km";
            const QString bearing =
                Comma(std::fmod(std::round(Bearing(lat, lon, f.lat, f.lon)), 360), 0);
            QCOMPARE(
                h.map().statusText(),
                QString("Point %1: %2 from home, bearing %3°").arg(row).arg(distance, bearing));
        }
        h.window->SelectRow(2, -1);
        QVERIFY(h.map().statusText().endsWith("bearing 0°"));
        h.window->SelectRow(5, -1);
        QCOMPARE(h.map().statusText(), QString("Point 5: no position"));
        h.window->SelectRow(6, -1);
        QCOMPARE(h.map().statusText(), QString("Point 6: at home"));

        // At the fitted zoom and two steps in, the bar's length in metres over its width in
        // pixels is what Web Mercator gives at this latitude.
        for (int zoomIn : {0, 2}) {
            if (zoomIn)
                RunScript(
                    h.map(),
                    QString("tsMap.setZoom(tsMap.getZoom() + %1, {animate: false})").arg(zoomIn));
            RunEventsFor(200);
            const QVariantMap s = PageState(h.map());
            const QString text = s.value("scaleText").toString();
            const QRegularExpressionMatch m = QRegularExpression("^(\\d+) (m|km)$").match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            const double metres = m.captured(1).toDouble() * (m.captured(2) == "km" ? 1000 : 1);
            const double perPixel = 2 * M_PI * 6378137 * std::cos(Radians(lat - 0.005)) /
                                    (256 * std::pow(2, s.value("zoom").toDouble()));
            const double shown = metres / s.value("scaleWidth").toDouble();
            QVERIFY2(qAbs(shown / perPixel - 1) < 0.05,
                     qPrintable(QString("%1 over %2 px at zoom %3")
                                    .arg(text)
                                    .arg(s.value("scaleWidth").toInt())
                                    .arg(s.value("zoom").toInt())));
        }
    }

    // Under the map, the barometric height above the first point against the distance flown or
    // the time; the selected point is marked, a click selects the point under it. A log without
    // heights has no profile.
    void heightProfileShowsTheFlightAndSelects() {
        MapHarness h;
        QList<Fix> fixes;
        for (int r = 0; r < 40; ++r)
            fixes.append({48 + r * 1e-4, 11 + (r % 7) * 2e-5, 100 + 30 * std::sin(r / 6.0), 24});
        QVERIFY(h.load(h.write("f.gpx", FixesGpx(fixes).toUtf8())));
        QVERIFY(h.waitForMap());
        QList<double> along{0};
        for (int r = 1; r < 40; ++r)
            along.append(along.last() +
                         Metres(fixes[r - 1].lat, fixes[r - 1].lon, fixes[r].lat, fixes[r].lon));
        const auto height = [&](int row) {
            // As logged to the centimetre, above the first point.
            return QString::number(fixes[row - 1].height, 'f', 2).toDouble() -
                   QString::number(fixes[0].height, 'f', 2).toDouble();
        };
        QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("profileAxis").toString(), QString("distance"));
        QVariantList points = s.value("profilePoints").toList();
        QCOMPARE(points.size(), 40 * 3);
        for (int row = 1; row <= 40; ++row) {
            const int i = (row - 1) * 3;
            QVERIFY2(qAbs(points[i].toDouble() - along[row - 1]) < 0.02,
                     qPrintable(QString::number(row)));
            QVERIFY2(qAbs(points[i + 1].toDouble() - height(row)) < 0.01,
                     qPrintable(QString::number(row)));
            QCOMPARE(points[i + 2].toInt(), row);
        }

        // The plot's pixel of a row: its box and ranges from the page, the values from here.
        const auto pixel = [&](const QVariantMap& state, double x, double y) {
            const QVariantList b = state.value("profilePlot").toList();
            const double left = b[0].toDouble(), top = b[1].toDouble(), width = b[2].toDouble(),
                         tall = b[3].toDouble();
            return QPointF(
                left + (x - b[4].toDouble()) / (b[5].toDouble() - b[4].toDouble()) * width,
                top + (b[7].toDouble() - y) / (b[7].toDouble() - b[6].toDouble()) * tall);
        };
        QList<double> heights;
        for (int row = 1; row <= 40; ++row) heights.append(height(row));
        QCOMPARE(s.value("profilePlot").toList()[6].toDouble(),
                 *std::min_element(heights.begin(), heights.end()));
        h.window->SelectRow(17, -1);
        s = PageState(h.map());
        QCOMPARE(s.value("profileMarkPoint").toInt(), 17);
        const QPointF mark = pixel(s, along[16], height(17));
        const QVariantList shown = s.value("profileMark").toList();
        QVERIFY(qAbs(shown[0].toDouble() - mark.x()) < 0.5 &&
                qAbs(shown[1].toDouble() - mark.y()) < 0.5);

        const auto click = [&](QPointF at) {
            RunScript(h.map(),
                      QString("(() => { const c = document.getElementById('profileCanvas');"
                              "  const box = c.getBoundingClientRect();"
                              "  const x = box.left + %1, y = box.top + %2;"
                              "  document.elementFromPoint(x, y).dispatchEvent(new MouseEvent("
                              "    'click', {bubbles: true, clientX: x, clientY: y})); })()")
                          .arg(at.x())
                          .arg(at.y()));
        };
        click(pixel(s, along[29], height(30)) + QPointF(1, -1));
        QTRY_COMPARE(h.window->selectedRow(), 30);
        QCOMPARE(PageState(h.map()).value("markerPoint").toInt(), 30);

        // Against time: a second a point.
        RunScript(h.map(), "document.getElementById('by-time').click()");
        s = PageState(h.map());
        QCOMPARE(s.value("profileAxis").toString(), QString("time"));
        points = s.value("profilePoints").toList();
        QCOMPARE(points[3 * 11].toDouble(), 11.0);
        click(pixel(s, 8, height(9)));
        QTRY_COMPARE(h.window->selectedRow(), 9);

        QVERIFY(h.load(h.write("g.gpx", FlightGpx(10).toUtf8())));
        QVERIFY(PageState(h.map()).value("profilePlot").isNull());
    }

    // The tooltips of fault dots and check marks show on hover, also under the selected point's
    // marker, and no internal name shows anywhere.
    void marksShowTheirTooltipsOnHover() {
        MapHarness h;
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        QVERIFY(h.waitForMap());
        const QVariantMap s = PageState(h.map());
        QVERIFY(s.value("faultMarkers").toInt() > 0);
        // A dot that no other mark covers: the first whose pixel shows the line's canvas.
        const int dot =
            PageValue(h.map(),
                      "tsFaults.getLayers().findIndex(m => {"
                      "  const box = document.getElementById('map').getBoundingClientRect();"
                      "  const p = tsMap.latLngToContainerPoint(m.getLatLng());"
                      "  const e = document.elementFromPoint(box.left + p.x, box.top + p.y);"
                      "  return e && e.tagName === 'CANVAS'; })")
                .toInt();
        QVERIFY(dot >= 0);
        const QString mark = QString("tsFaults.getLayers()[%1]").arg(dot);
        const int point = PageValue(h.map(), mark + ".tsPoint").toInt();
        h.window->SelectRow(point, -1);
        PageState(h.map());
        const QStringList texts = HoverTexts(h.map(), mark);
        QVERIFY2(texts.size() == 1 && texts[0].startsWith(QString("Point %1: ").arg(point)),
                 qPrintable(texts.join("|")));
        const QStringList check = HoverTexts(h.map(), "tsChecks.getLayers()[0]");
        QVERIFY2(check.size() == 1 &&
                     check[0] == s.value("checkMarkers").toList()[0].toList()[2].toString(),
                 qPrintable(check.join("|")));
        QCOMPARE(PageValue(h.map(), "tsMarker.getElement().title").toString(), QString());
        const QString titles = PageValue(h.map(),
                                         "Array.from(document.querySelectorAll('[title]'))"
                                         ".map(e => e.title).join('|')")
                                   .toString();
        QVERIFY2(!titles.contains("TMarker"), qPrintable(titles));
        QVERIFY(!PageValue(h.map(), "document.body.innerText").toString().contains("TMarker"));
    }

    // The worst point of each check that warns or fails is marked, its tooltip the finding; a
    // click selects it.
    void checksMarkTheirWorstPoints() {
        MapHarness h;
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        QVERIFY(h.waitForMap());
        QVariantList expected;
        bool warns = false, fails = false;
        for (const CheckResult& c : h.window->loadedLog().check->checks) {
            if (c.verdict != CheckVerdict::Warn && c.verdict != CheckVerdict::Fail) continue;
            warns |= c.verdict == CheckVerdict::Warn;
            fails |= c.verdict == CheckVerdict::Fail;
            if (c.point >= 1)
                expected.append(
                    QVariant(QVariantList{c.point, c.verdict == CheckVerdict::Fail,
                                          QString::fromStdString(c.title + ": " + c.finding)}));
        }
        QVERIFY(warns && fails);
        const QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("checkMarkers").toList(), expected);
        const int last = expected.last().toList()[0].toInt();
        RunScript(h.map(), "tsChecks.getLayers()[tsChecks.getLayers().length - 1].fire('click')");
        QTRY_COMPARE(h.window->selectedRow(), last);
    }

    // Coloured by voltage, a second pass over the same ground lies over the first: where a survey
    // came back at a low voltage the map shows the low one.
    void colouredPassesAreDrawnInLogOrder() {
        MapHarness h;
        QList<Fix> fixes;
        for (int r = 0; r < 10; ++r) fixes.append({48, 11 + r * 1e-4, 10, 25.0});
        for (int r = 9; r >= 0; --r) fixes.append({48, 11 + r * 1e-4, 10, 22.0});
        QVERIFY(h.load(h.write("survey.gpx", FixesGpx(fixes).toUtf8())));
        QVERIFY(h.waitForMap());
        QComboBox* box = h.map().colourBox();
        const int i = box->findData("voltage");
        box->setCurrentIndex(i);
        emit box->activated(i);
        QCOMPARE(PageState(h.map()).value("colourBy").toString(), QString("voltage"));
        RunEventsFor(200);
        // The line's canvas at the middle of the lane.
        const QVariantList rgb =
            PageValue(h.map(),
                      "(() => { const c = document.querySelector('.leaflet-overlay-pane canvas');"
                      "  const box = c.getBoundingClientRect();"
                      "  const mapBox = document.getElementById('map').getBoundingClientRect();"
                      "  const p = tsMap.latLngToContainerPoint([48, 11.00045]);"
                      "  const sx = c.width / box.width, sy = c.height / box.height;"
                      "  const d = c.getContext('2d').getImageData("
                      "    Math.round((mapBox.left + p.x - box.left) * sx),"
                      "    Math.round((mapBox.top + p.y - box.top) * sy), 1, 1).data;"
                      "  return [d[0], d[1], d[2], d[3]]; })()")
                .toList();
        QCOMPARE(rgb.size(), 4);
        QVERIFY2(rgb[3].toInt() > 0 && rgb[0].toInt() > rgb[1].toInt() + 60,
                 qPrintable(QString("rgba %1 %2 %3 %4")
                                .arg(rgb[0].toInt())
                                .arg(rgb[1].toInt())
                                .arg(rgb[2].toInt())
                                .arg(rgb[3].toInt())));
    }

    // The photos a run placed show until the next load.
    void photosOfARunShowUntilTheNextLoad() {
        MapHarness h;
        const QString flight = QString(TS_FIXTURES) + "/photo-flight.gpx";
        QVERIFY(h.load(flight));
        QVERIFY(h.waitForMap());
        QCOMPARE(PageState(h.map()).value("photoMarkers").toInt(), 0);
        QTemporaryDir photos;
        QVERIFY(MakePhotoFolder(photos.path()));
        PhotoLogDialog& d = *h.window->photoLogDialog();
        d.prepare(h.window->loadedLog().load.table, flight, kAnchorRow);
        d.photoFileEdit()->setText(photos.filePath(kAnchorPhoto));
        d.dataFormatBox()->setCurrentIndex(1);
        d.startPhotoRun();  // on a thread of its own
        QVERIFY(QTest::qWaitFor([&] { return !d.running(); }, 30000));
        QVERIFY(QFile::exists(photos.filePath("photolog.txt")));
        const QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("photoMarkers").toInt(), 6);
        // Each camera stands on its position, the last as the first.
        for (const QVariant& v : s.value("photoPixels").toList()) {
            const QVariantList p = v.toList();
            QVERIFY2(qAbs(p[0].toDouble() - p[2].toDouble()) < 1.5 &&
                         qAbs(p[1].toDouble() - p[3].toDouble()) < 1.5,
                     qPrintable(QJsonDocument::fromVariant(p).toJson(QJsonDocument::Compact)));
        }
        QVERIFY(h.load(h.write("f.gpx", FlightGpx(5).toUtf8())));
        QCOMPARE(PageState(h.map()).value("photoMarkers").toInt(), 0);
    }

    // Unchecking hides the window and keeps the track; checking again redraws the current log.
    void menuItemSwitchesTheWindow() {
        MapHarness h;
        h.load(h.write("f.gpx", FlightGpx(12).toUtf8()));
        QVERIFY(h.waitForMap());
        QAction* item = h.window->menus().googleMapsView;
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!h.map().isVisible());
        h.window->SelectRow(5, -1);  // no marker moves while the item is off
        item->trigger();
        QVERIFY(h.map().isVisible());
        const QVariantMap s = PageState(h.map());
        QCOMPARE(h.map().trackPointCount(), 12);
        QCOMPARE(s.value("trackPoints").toInt(), 2);
        // The map that opens shows the point selected meanwhile.
        QVERIFY(Near(Marker(s), PointOfRow(5)));
        // Its close button hides it and unticks the item, so the next click opens it again.
        h.map().close();
        QVERIFY(!h.map().isVisible());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(h.map().isVisible());
        h.window->SelectRow(9, -1);
        QVERIFY(Near(Marker(PageState(h.map())), PointOfRow(9)));
    }

    void checkedAtStartShowsNoMapUntilALoad() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("s.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("Version", 1);
            s.setValue("GoogleMapsView.Checked", "TRUE");
        }
        WindowHarness h({}, false, ini);
        h.start();
        QVERIFY(h.window->menus().googleMapsView->isChecked());
        QVERIFY(!h.window->mapView()->isVisible());
        QVERIFY(h.window->mapView()->page() == nullptr);  // the browser starts at first show
    }

    // No "Lat"/"Lon" (a log without track points): the window shows an empty map, caption kept.
    // A Lat or Lon that is no number: one message naming the file and row, and no track at all.
    void logsWithoutATrack() {
        MapHarness h;
        h.load(h.write("good.gpx", FlightGpx(10).toUtf8()));
        QVERIFY(h.waitForMap());

        const QString empty = h.write(
            "empty.gpx", "<gpx><metadata><desc>X</desc></metadata><trk><trkseg/></trk></gpx>");
        h.dialogs->events.clear();
        QVERIFY(h.load(empty));
        QVERIFY(h.dialogs->events.filter("critical").isEmpty());
        QVERIFY(h.map().isVisible());
        QCOMPARE(h.map().windowTitle(), QString("Google Maps"));
        QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("trackPoints").toInt(), 0);
        QVERIFY(!s.value("visible").toBool());
        QVERIFY(s.value("markerLat").isNull());

        h.load(h.write("good.gpx", FlightGpx(10).toUtf8()));
        QString bad = FlightGpx(10);
        bad.replace("lat=\"48.0004\"", "lat=\"48.0004x\"");
        const QString badPath = h.write("bad.gpx", bad.toUtf8());
        h.dialogs->events.clear();
        QVERIFY(h.load(badPath));
        const QStringList messages = h.dialogs->events.filter("critical");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), "critical|ERROR|" + badPath +
                                       ": row 4: Lat \"48,0004x\" is not a number - the map "
                                       "shows no track.");
        QCOMPARE(h.map().windowTitle(), QString("Google Maps"));
        QCOMPARE(h.map().trackPointCount(), 0);
        s = PageState(h.map());
        QCOMPARE(s.value("trackPoints").toInt(), 0);
        QVERIFY(!s.value("visible").toBool());
        QVERIFY(s.value("markerLat").isNull());
        h.window->SelectRow(2, -1);  // nothing to point at
        QVERIFY(PageState(h.map()).value("markerLat").isNull());
    }

    // Points without a valid position (the flight summary's rule) are left out of the line,
    // which breaks there; the marker on such a point stands at the last valid position before
    // it (before the first one: the first). Clicks still select the exact points.
    void lineBreaksWherePointsHaveNoPosition_data() {
        QTest::addColumn<QList<int>>("unplaced");
        QTest::addColumn<QString>("how");
        QTest::addColumn<Rows>("parts");    // first and last row of each
        QTest::addColumn<Rows>("markers");  // row selected, row shown (0: no marker)
        using Parts = Rows;
        QTest::newRow("0/0 in the middle")
            << QList<int>{5} << "0/0" << Parts{{1, 4}, {6, 12}} << Parts{{5, 4}, {6, 6}};
        QTest::newRow("no satellites")
            << QList<int>{5} << "sat 0" << Parts{{1, 4}, {6, 12}} << Parts{{5, 4}};
        QTest::newRow("no fix") << QList<int>{5} << "fix none" << Parts{{1, 4}, {6, 12}}
                                << Parts{{5, 4}};
        QTest::newRow("a run of them")
            << QList<int>{4, 5, 6} << "0/0" << Parts{{1, 3}, {7, 12}} << Parts{{6, 3}, {4, 3}};
        QTest::newRow("before the first valid one")
            << QList<int>{1, 2, 3} << "0/0" << Parts{{4, 12}} << Parts{{1, 4}, {3, 4}, {4, 4}};
        QTest::newRow("after the last valid one")
            << QList<int>{10, 11, 12} << "0/0" << Parts{{1, 9}} << Parts{{12, 9}, {1, 1}};
        // A valid point alone between two without is no line of its own, but the marker's.
        QTest::newRow("a lone valid point")
            << QList<int>{4, 6} << "0/0" << Parts{{1, 3}, {7, 12}} << Parts{{5, 5}, {6, 5}, {4, 3}};
        QTest::newRow("none valid") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << "0/0"
                                    << Parts{} << Parts{{5, 0}};
    }
    void lineBreaksWherePointsHaveNoPosition() {
        QFETCH(QList<int>, unplaced);
        QFETCH(QString, how);
        QFETCH(Rows, parts);
        QFETCH(Rows, markers);
        MapHarness h;
        QVERIFY(h.load(h.write("f.gpx", UnplacedGpx(12, unplaced, how).toUtf8())));
        QVERIFY(h.waitForMap());
        QCOMPARE(h.map().trackPointCount(), 12);
        const QVariantMap s = PageState(h.map());
        const QVariantList drawn = s.value("parts").toList();
        QCOMPARE(drawn.size(), parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // A straight stretch needs its ends only; its bounds are those of its rows.
            const QVariantList part = drawn[i].toList();
            const auto [first, last] = parts[i];
            QCOMPARE(part.value(0).toInt(), 2);
            const QPair<double, double> low{part.value(1).toDouble(), part.value(2).toDouble()};
            const QPair<double, double> high{part.value(3).toDouble(), part.value(4).toDouble()};
            QVERIFY2(Near(low, PointOfRow(first)) && Near(high, PointOfRow(last)),
                     qPrintable(QString("part %1: %2,%3 to %4,%5")
                                    .arg(i)
                                    .arg(low.first)
                                    .arg(low.second)
                                    .arg(high.first)
                                    .arg(high.second)));
        }
        // The map is fitted to the valid points, not to the Gulf of Guinea.
        if (!parts.isEmpty()) QVERIFY(s.value("zoom").toInt() > 10);

        for (const auto& [selected, shown] : markers) {
            h.window->SelectRow(selected, -1);
            const QVariantMap m = PageState(h.map());
            if (shown == 0) {
                QVERIFY(m.value("markerLat").isNull());
                continue;
            }
            QVERIFY2(Near(Marker(m), PointOfRow(shown)), qPrintable(QString::number(selected)));
            QCOMPARE(m.value("markerPoint").toInt(), selected);
        }

        // A click selects the exact point near it; one at 0/0 selects none.
        if (parts.isEmpty()) return;
        const int valid = parts.last().second;
        h.window->SelectRow(1, -1);
        RunScript(h.map(), QString("tsHost.trackClicked(%1, %2, 17)")
                               .arg(PointOfRow(valid).first, 0, 'f', 6)
                               .arg(PointOfRow(valid).second, 0, 'f', 6));
        QTRY_COMPARE(h.window->selectedRow(), valid);
        RunScript(h.map(), "tsHost.trackClicked(0, 0, 17)");
        RunEventsFor(200);
        QCOMPARE(h.window->selectedRow(), valid);
    }

    // As root without QTWEBENGINE_DISABLE_SANDBOX the browser would end the whole program; the
    // map starts without the sandbox and the status bar says so. A browser that dies, or
    // cannot start, leaves a message in the map window, and the program goes on. Each case is
    // a child process of this program (RunMapChild) with its own environment.
    void mapStartsOrSaysWhyNot_data() {
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<QStringList>("environment");  // NAME=VALUE set, NAME alone unset
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("browserStarts");
        QTest::addColumn<QString>("failure");
        const QStringList plain{"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"};
        QTest::newRow("root without the variable") << true << plain << "open" << true << "";
        QTest::newRow("root with Chromium flags of one's own")
            << true
            << QStringList{"QTWEBENGINE_DISABLE_SANDBOX",
                           "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu-shader-disk-cache"}
            << "open" << true << "";
        QTest::newRow("the browser process dies")
            << false << plain << "kill" << true
            << "The map could not start: its browser process ended.";
        QTest::newRow("the browser process cannot start")
            << false << QStringList{"QTWEBENGINEPROCESS_PATH=/bin/false"} << "open" << true
            << "The map could not start: the map page could not be loaded.";
        QTest::newRow("no browser helper program")
            << false << QStringList{"QTWEBENGINEPROCESS_PATH=/nonexistent/QtWebEngineProcess"}
            << "open" << false
            << "The map could not start: its browser's helper program QtWebEngineProcess was "
               "not found.";
    }
    void mapStartsOrSaysWhyNot() {
        QFETCH(bool, asRoot);
        QFETCH(QStringList, environment);
        QFETCH(QString, action);
        QFETCH(bool, browserStarts);
        QFETCH(QString, failure);
        if (asRoot && geteuid() != 0) QSKIP("needs the superuser");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& e : environment) {
            if (e.contains('='))
                env.insert(e.section('=', 0, 0), e.section('=', 1));
            else
                env.remove(e);
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--map-child", action});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        const QString report = out + "\n--- stderr:\n" + err.right(3000);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(report));
        const QStringList lines = out.split('\n');
        const auto value = [&](const QString& key) {
            const QStringList l = lines.filter(QRegularExpression("^" + key + "="));
            return l.isEmpty() ? QString("(none)") : l.first().section('=', 1);
        };
        QCOMPARE(value("ready"), failure.isEmpty() ? QString("1") : QString("0"));
        QCOMPARE(value("failure"), failure);
        QCOMPARE(value("note"),
                 geteuid() == 0 && browserStarts
                     ? QString("Running as root: the map runs without the browser sandbox.")
                     : QString());
        QCOMPARE(value("selected"), QString("5"));  // the window goes on
    }

    // A latitude or longitude that is a number but no coordinate is refused like one that is
    // no number: one message naming the point, and no track at all.
    void coordinatesOutOfRangeDrawNoTrack_data() {
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("error");
        QTest::newRow("latitude") << "lat=\"48.0004\""
                                  << "lat=\"1e308\""
                                  << "row 4: Lat \"1e308\" is outside -90 to 90";
        QTest::newRow("longitude") << "lon=\"11.0007\""
                                   << "lon=\"1e20\""
                                   << "row 7: Lon \"1e20\" is outside -180 to 180";
    }
    void coordinatesOutOfRangeDrawNoTrack() {
        QFETCH(QString, logged);
        QFETCH(QString, replaced);
        QFETCH(QString, error);
        MapHarness h;
        h.load(h.write("good.gpx", FlightGpx(10).toUtf8()));
        QVERIFY(h.waitForMap());
        const QString path = h.write("bad.gpx", FlightGpx(10).replace(logged, replaced).toUtf8());
        h.dialogs->events.clear();
        QVERIFY(h.load(path));
        QCOMPARE(
            h.dialogs->events.filter("critical"),
            QStringList{"critical|ERROR|" + path + ": " + error + " - the map shows no track."});
        QCOMPARE(h.map().trackPointCount(), 0);
        const QVariantMap s = PageState(h.map());
        QCOMPARE(s.value("trackPoints").toInt(), 0);
        QVERIFY(!s.value("visible").toBool());
    }

    // The tile attribution setting is shown as text and links: any other markup in it is text.
    void tileAttributionKeepsOnlyTextAndLinks_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        const QString osm = TileSource::openStreetMap().attribution;
        QTest::newRow("the preset's") << osm << osm;
        QTest::newRow("text and a link")
            << "Tiles &copy; <A HREF = 'https://tiles.example/about?a=1&amp;b=2' >Example</a>"
            << "Tiles &copy; <a href=\"https://tiles.example/about?a=1&amp;b=2\">Example</a>";
        QTest::newRow("a lone ampersand and brackets") << "AT&T <3 >"
                                                       << "AT&amp;T &lt;3 &gt;";
        QTest::newRow("an image") << "<img src=x onerror=\"alert(1)\">"
                                  << "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;";
        QTest::newRow("a script address")
            << "<a href=\"javascript:alert(1)\">x</a>"
            << "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;";
        QTest::newRow("a link with a handler")
            << "<a href=\"https://x.example\" onclick=\"f()\">x</a>"
            << "&lt;a href=&quot;https://x.example&quot; onclick=&quot;f()&quot;&gt;x&lt;/a&gt;";
        QTest::newRow("markup inside a link") << "<a href=\"https://x.example\"><b>x</b></a>"
                                              << "&lt;a href=&quot;https://x.example&quot;&gt;&lt;"
                                                 "b&gt;x&lt;/b&gt;&lt;/a&gt;";
        QTest::newRow("a quote closing the address")
            << "<a href=\"https://x.example/\" x=\"\">y</a>"
            << "&lt;a href=&quot;https://x.example/&quot; x=&quot;&quot;&gt;y&lt;/a&gt;";
    }
    void tileAttributionKeepsOnlyTextAndLinks() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString ini = dir.filePath("s.ini");
        {
            QSettings raw(ini, QSettings::IniFormat);
            raw.setValue("GMaps/TileUrl", "https://tiles.example/{z}/{x}/{y}.png");
            raw.setValue("GMaps/TileAttribution", stored);
        }
        QCOMPARE(SettingsStore(ini).loadMapView().tiles().attribution, shown);
    }

    // The page comes through a scheme of its own: it loads Leaflet beside it but reads no file
    // of the user, and the attribution in it holds no markup but links.
    void pageReadsNoFilesAndShowsTheAttributionAsText() {
        QTemporaryDir dir;
        QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("private.png"));
        const QString ini = dir.filePath("s.ini");
        {
            QSettings raw(ini, QSettings::IniFormat);
            raw.setValue("GMaps/TileUrl", "http://127.0.0.1:9/{z}/{x}/{y}.png");
            raw.setValue("GMaps/TileAttribution",
                         "<img src=x onerror=\"document.title='owned'\">"
                         "<a href=\"https://ok.example/\">OK</a>");
        }
        SettingsStore settings(ini);
        MapView map(settings);
        map.BeginTrack();
        QVERIFY(WaitForMap(map));
        QCOMPARE(PageLoads(map, "img", QUrl::fromLocalFile(dir.filePath("private.png")).toString()),
                 QString("refused"));
        // Of its own folder, only Leaflet's files.
        QCOMPARE(PageLoads(map, "script", "leaflet/leaflet.js"), QString("read"));
        QCOMPARE(PageLoads(map, "script", "errorcodes.txt"), QString("refused"));
        QCOMPARE(PageLoads(map, "script", "leaflet/%2e%2e/errorcodes.txt"), QString("refused"));

        const QVariantMap shown =
            PageValue(
                map,
                "(() => { const a = document.querySelector('.leaflet-control-attribution');"
                "  return { images: a.querySelectorAll('img').length, text: a.textContent,"
                "           links: Array.from(a.querySelectorAll('a')).map(l => l.href).join(' '),"
                "           title: document.title }; })()")
                .toMap();
        QCOMPARE(shown.value("images").toInt(), 0);
        QVERIFY2(shown.value("text").toString().contains("<img src=x"),
                 qPrintable(shown.value("text").toString()));
        QVERIFY2(shown.value("links").toString().contains("https://ok.example/"),
                 qPrintable(shown.value("links").toString()));
        QVERIFY(shown.value("title").toString() != "owned");
    }

    // A page that takes too long gets a message in its place, and nothing waits for it; when
    // it comes up after all, the track sent meanwhile is drawn.
    void slowPageSaysSoAndNothingWaits() {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("s.ini"));
        MapView map(settings);
        map.setStartTimeout(1);
        map.BeginTrack();
        map.AddTrackPoint(47.5, 8.5);
        map.AddTrackPoint(47.6, 8.6);
        map.EndTrack();
        map.ShowMarkerAt(2);
        QVERIFY(!map.isMapReady());
        QTRY_VERIFY(map.mapFailure().startsWith("The map could not start: "));
        QVERIFY(map.findChild<QLabel*>()->isVisible());

        QVERIFY(WaitForMap(map));
        QVERIFY(map.mapFailure().isEmpty());
        const QVariantMap s = PageState(map);
        QCOMPARE(s.value("trackPoints").toInt(), 2);
        QVERIFY(s.value("visible").toBool());
        QVERIFY(Near(Marker(s), {47.6, 8.6}));
    }

    // Tiles come from the configured server, and once seen from the browser's cache, also when
    // the server is gone. Without tiles the track still shows, and the page says so.
    void tilesFromTheServerTheCacheOrNone() {
        TileServer server;
        QVariantMap s;
        {
            TileMap first(server.urlTemplate());
            s = first.settledState([&server] { return server.requests; });
            QVERIFY(s.value("tilesLoaded").toInt() > 0);
            QCOMPARE(s.value("tileErrors").toInt(), 0);
            QVERIFY(!s.value("notice").toBool());
            QVERIFY(server.requests > 0);
        }

        // A second map of the same tiles asks the server for none it has sent. It may ask for
        // a tile more at an edge: its window need not settle at the first one's size.
        TileMap cached(server.urlTemplate());
        s = cached.settledState();
        QVERIFY(s.value("tilesLoaded").toInt() > 0);
        QCOMPARE(server.repeats, 0);
        const int requests = server.requests;
        // With the server gone, tiles fetched again come from the cache.
        server.stop();
        cached.map->page()->runJavaScript(
            "tsTileErrors = 0; tsTilesLoaded = 0;"
            "tsMap.eachLayer(l => { if (l instanceof L.TileLayer) l.redraw(); });");
        s = cached.settledState();
        QVERIFY(s.value("tilesLoaded").toInt() > 0);
        QCOMPARE(s.value("tileErrors").toInt(), 0);
        QCOMPARE(server.requests, requests);

        TileMap offline("http://127.0.0.1:9/{z}/{x}/{y}.png");
        s = offline.settledState();
        QVERIFY(s.value("tileErrors").toInt() > 0);
        QVERIFY(s.value("notice").toBool());
        QCOMPARE(s.value("trackPoints").toInt(), 2);
        QVERIFY(s.value("visible").toBool());
    }

    // Offline sources come through the program's own scheme: their tiles on the page, empty
    // tiles outside their zooms, their attribution as text, and not one network request.
    void offlineSourcesShowTheirTiles_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("mbtiles") << false << QColor(200, 40, 160);
        QTest::newRow("folder") << true << QColor(40, 160, 200);
    }
    void offlineSourcesShowTheirTiles() {
        QFETCH(bool, folder);
        QFETCH(QColor, colour);
        QTemporaryDir files;
        const QString path = files.filePath(folder ? "tiles" : "field.mbtiles");
        MakeTiles(path, folder, SolidPng(colour));
        TileMap m(folder ? QVariantMap{{"TileSource", "Folder"}, {"TileFolder", path}}
                         : QVariantMap{{"TileSource", "MBTiles"}, {"TileFile", path}});
        QVariantMap s = m.settledState();
        QCOMPARE(s.value("tileSource").toString(), folder ? "folder" : "mbtiles");
        QVERIFY(s.value("tilesLoaded").toInt() > 0);
        QCOMPARE(s.value("tileErrors").toInt(), 0);
        QCOMPARE(s.value("trackPoints").toInt(), 2);
        const TileService& tiles = m.map->tileService();
        QVERIFY(tiles.tilesServed() > 0);
        QCOMPARE(tiles.networkRequests(), 0);
        QVERIFY(m.map->tileProblem().isEmpty());
        QCOMPARE(m.map->sourceBox()->currentText(), folder ? "Tile folder..." : "MBTiles file...");
        QTRY_COMPARE_WITH_TIMEOUT(EdgePixel(*m.map), colour, 10000);
        if (!folder)
            QVERIFY(PageValue(*m.map,
                              "document.querySelector('.leaflet-control-attribution')"
                              ".textContent")
                        .toString()
                        .contains("<b>Field</b> map"));
        // Below the source's zooms every tile is an empty one.
        const int empty = tiles.emptyTiles();
        const int served = tiles.tilesServed();
        RunScript(*m.map, "tsMap.setZoom(9, {animate: false});");
        QTRY_VERIFY_WITH_TIMEOUT(tiles.emptyTiles() > empty, 10000);
        QCOMPARE(tiles.tilesServed(), served);
        QCOMPARE(tiles.networkRequests(), 0);
    }

    // Each bad source: one message naming it and what is wrong, and the track still drawn.
    void badSourcesSayWhatIsWrong_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::newRow("not SQLite") << "text.mbtiles"
                                    << "is not an SQLite file";
        QTest::newRow("no tables") << "other.mbtiles"
                                   << "has no MBTiles tables (tiles, metadata)";
        QTest::newRow("not an image") << "html.mbtiles"
                                      << "has a tile that is not an image (%1)";
        QTest::newRow("no tiles") << "emptyfolder"
                                  << "holds no tiles (z/x/y.png or .jpg)";
        QTest::newRow("vanishes") << "gone.mbtiles"
                                  << "has gone";
    }
    void badSourcesSayWhatIsWrong() {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QTemporaryDir files;
        const QString path = files.filePath(name);
        if (name == "text.mbtiles") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (name == "other.mbtiles") {
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            Sql(db, "CREATE TABLE logs (id INTEGER);");
            sqlite3_close(db);
        } else if (name == "emptyfolder") {
            QVERIFY(QDir().mkpath(path + "/14/8578"));
        } else {
            MakeTiles(path, false,
                      name == "html.mbtiles" ? QByteArray("<html>Not found</html>")
                                             : SolidPng(Qt::darkGreen));
        }
        TileMap m(name == "emptyfolder"
                      ? QVariantMap{{"TileSource", "Folder"}, {"TileFolder", path}}
                      : QVariantMap{{"TileSource", "MBTiles"}, {"TileFile", path}});
        QVariantMap s = m.settledState();
        if (name == "gone.mbtiles") {
            QVERIFY(m.map->tileProblem().isEmpty());
            QVERIFY(QFile::remove(path));
            // Tiles not shown before: the browser keeps those it has shown.
            RunScript(*m.map, "tsMap.setZoom(tsMap.getZoom() - 1, {animate: false});");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m.map->tileProblem().isEmpty(), 10000);
        const QString message = m.map->tileProblem();
        if (what.contains("%1")) {
            const QRegularExpression tile(" \\((\\d+/\\d+/\\d+)\\)\\.$");
            QVERIFY2(tile.match(message).hasMatch(), qPrintable(message));
            what = what.arg(tile.match(message).captured(1));
        }
        QCOMPARE(message, "The map source " + path + " " + what + ".");
        s = PageState(*m.map);
        QCOMPARE(s.value("trackPoints").toInt(), 2);
        QVERIFY(s.value("visible").toBool());
        QCOMPARE(m.map->tileService().networkRequests(), 0);
    }

    // The tiles seen online, saved for the field: exactly the cached tiles of the track's area
    // go into the file, the count is asked about first, and the map reads the file back
    // without the server.
    void savedAreaHoldsTheCachedTilesAndReadsBack() {
        TileServer server;
        QTemporaryDir files;
        const QString out = files.filePath("area.mbtiles");
        int saved = 0;
        {
            TileMap online(server.urlTemplate());
            online.settledState([&server] { return server.requests; });
            QVERIFY(online.map->tileService().networkRequests() > 0);
            auto log = std::make_shared<DialogLog>();
            log->saveAnswer = out;
            RecordingDialogs dialogs(log);
            online.map->setDialogs(dialogs);
            const int requests = server.requests;
            QVERIFY(online.map->saveAreaTiles());
            QCOMPARE(server.requests, requests);  // nothing downloaded

            // The tiles the server sent that touch the track's box, by the test's own count.
            QSet<QString> expected;
            for (const QByteArray& target : server.served) {
                const QStringList zxy = QString::fromLatin1(target.split('?').value(0))
                                            .remove(".png")
                                            .split('/', Qt::SkipEmptyParts);
                const int z = zxy.value(0).toInt(), x = zxy.value(1).toInt(),
                          y = zxy.value(2).toInt();
                const auto nw = TileAt(47.51, 8.5, z), se = TileAt(47.5, 8.52, z);
                if (x >= nw[1] && x <= se[1] && y >= nw[2] && y <= se[2])
                    expected.insert(QString("%1/%2/%3").arg(z).arg(x).arg(y));
            }
            QVERIFY(!expected.isEmpty());
            QVERIFY2(
                log->events.value(0).startsWith(
                    QString("confirm|Save the tiles of this area|%1 tiles (").arg(expected.size())),
                qPrintable(log->events.join('\n')));
            QSet<QString> rows;
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2(out.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                     SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row FROM tiles", -1, &st,
                               nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int z = sqlite3_column_int(st, 0);
                rows.insert(QString("%1/%2/%3")
                                .arg(z)
                                .arg(sqlite3_column_int(st, 1))
                                .arg((1 << z) - 1 - sqlite3_column_int(st, 2)));
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
            QCOMPARE(rows, expected);
            saved = int(rows.size());

            // Cancelled at the question: no file.
            log->confirmAnswer = false;
            log->saveAnswer = files.filePath("no.mbtiles");
            QVERIFY(!online.map->saveAreaTiles());
            QVERIFY(!QFile::exists(files.filePath("no.mbtiles")));
        }
        server.stop();
        TileMap field(QVariantMap{{"TileSource", "MBTiles"}, {"TileFile", out}});
        const QVariantMap s = field.settledState();
        QCOMPARE(s.value("tileSource").toString(), "mbtiles");
        QVERIFY(field.map->tileService().tilesServed() > 0);
        QVERIFY(field.map->tileService().tilesServed() <= saved * 4);
        QCOMPARE(field.map->tileService().networkRequests(), 0);
        QCOMPARE(s.value("tileErrors").toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(EdgePixel(*field.map), QColor(200, 230, 190), 10000);
    }

    // "Map source" keeps the choice as the settings name it.
    void mapSourceChoiceIsKeptInTheSettings() {
        QTemporaryDir files;
        const QString path = files.filePath("field.mbtiles");
        MakeTiles(path, false, SolidPng(Qt::red));
        TileMap m(QVariantMap{{"TileSource", "Satellite"}});
        QVERIFY(WaitForMap(*m.map));
        auto log = std::make_shared<DialogLog>();
        RecordingDialogs dialogs(log);
        m.map->setDialogs(dialogs);
        QSettings raw(m.dir.filePath("s.ini"), QSettings::IniFormat);
        // A cancelled dialog keeps the source.
        m.map->sourceBox()->setCurrentIndex(1);
        emit m.map->sourceBox()->activated(1);
        QCOMPARE(m.map->tileService().kindName(), "online");
        QCOMPARE(m.map->sourceBox()->currentIndex(), 0);
        log->openAnswer = path;
        emit m.map->sourceBox()->activated(1);
        QCOMPARE(PageState(*m.map).value("tileSource").toString(), "mbtiles");
        QVERIFY(!m.map->saveAreaAction()->isEnabled());
        raw.sync();
        QCOMPARE(raw.value("GMaps/TileSource").toString(), "MBTiles");
        QCOMPARE(raw.value("GMaps/TileFile").toString(), path);
        log->folderAnswer = files.path();
        emit m.map->sourceBox()->activated(2);
        raw.sync();
        QCOMPARE(raw.value("GMaps/TileSource").toString(), "Folder");
        QCOMPARE(raw.value("GMaps/TileFolder").toString(), files.path());
        QCOMPARE(m.map->tileProblem(),
                 "The map source " + files.path() + " holds no tiles (z/x/y.png or .jpg).");
        emit m.map->sourceBox()->activated(0);
        raw.sync();
        QCOMPARE(raw.value("GMaps/TileSource").toString(), "Satellite");
        QVERIFY(m.map->tileProblem().isEmpty());
        QCOMPARE(PageState(*m.map).value("tileSource").toString(), "online");

        // Started again over an offline source, "Online" still goes back to the preset chosen.
        log->openAnswer = path;
        emit m.map->sourceBox()->activated(1);
        MapView again(*m.settings);
        again.setDialogs(dialogs);
        emit again.sourceBox()->activated(0);
        raw.sync();
        QCOMPARE(raw.value("GMaps/TileSource").toString(), "Satellite");
    }

    void placementIsKeptUnderGMapsWithItsVersion() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("s.ini");
        QRect frame;  // what is stored: the outer frame
        {
            SettingsStore settings(ini);
            MapView map(settings);
            map.show();
            map.setGeometry(30, 40, 500, 300);
            frame = map.frameGeometry();
            map.saveSettings();
        }
        QSettings raw(ini, QSettings::IniFormat);
        QCOMPARE(raw.value("GMaps/Version").toInt(), 1);
        QCOMPARE(raw.value("GMaps/Width").toInt(), frame.width());
        QCOMPARE(raw.value("GMaps/Left").toInt(), frame.left());
        {
            SettingsStore settings(ini);
            MapView map(settings);
            map.show();
            QTRY_COMPARE(map.frameGeometry(), frame);
            QCOMPARE(map.geometry(), QRect(30, 40, 500, 300));
        }
        raw.setValue("GMaps/Version", 2);
        raw.sync();
        SettingsStore settings(ini);
        QVERIFY(!settings.loadMapView().placement);
        MapView map(settings);
        QCOMPARE(map.size(), QSize(MapView::kClientWidth, MapView::kClientHeight));
    }

    void tileSourceSetting_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString osm = TileSource::openStreetMap().urlTemplate;
        const QString satellite = TileSource::satellite().urlTemplate;
        QTest::newRow("default") << QString() << QString() << osm;
        QTest::newRow("satellite") << "Satellite" << QString() << satellite;
        QTest::newRow("any case") << " satellite " << QString() << satellite;
        QTest::newRow("unknown") << "Topo" << QString() << osm;
        QTest::newRow("own server") << "Satellite"
                                    << "http://tiles.local/{z}/{x}/{y}.png"
                                    << "http://tiles.local/{z}/{x}/{y}.png";
    }
    void tileSourceSetting() {
        QFETCH(QString, preset);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString ini = dir.filePath("s.ini");
        {
            QSettings raw(ini, QSettings::IniFormat);
            if (!preset.isNull()) raw.setValue("GMaps/TileSource", preset);
            if (!url.isNull()) raw.setValue("GMaps/TileUrl", url);
        }
        QCOMPARE(SettingsStore(ini).loadMapView().tiles().urlTemplate, expected);
    }

    // Google Earth with the file as its one argument; else the desktop's KML program; else one
    // message. A file that cannot be written starts nothing.
    void googleEarthHandOver_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("programStarts");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("message");
        QTest::newRow("google earth") << "/opt/ge" << true << true << true << "start /opt/ge ARG"
                                      << "";
        QTest::newRow("no command") << "" << true << true << true << "desktop ARG"
                                    << "";
        QTest::newRow("start fails")
            << "/opt/ge" << false << true << true << "start /opt/ge ARG|desktop ARG"
            << "";
        QTest::newRow("neither") << "" << false << false << true << "desktop ARG"
                                 << "Google Earth was not found";
        QTest::newRow("unwritable") << "/opt/ge" << true << true << false << ""
                                    << "cannot create the file";
    }
    void googleEarthHandOver() {
        QFETCH(QString, command);
        QFETCH(bool, programStarts);
        QFETCH(bool, desktopOpens);
        QFETCH(bool, writable);
        QFETCH(QString, calls);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString kml = writable ? dir.filePath("~trackscopedata.kml")
                                     : dir.filePath("missing/~trackscopedata.kml");
        QStringList seen;
        KmlHandOver handOver;
        handOver.startProgram = [&](const QString& program, const QStringList& args) {
            seen << "start " + program + " " + args.join(" ").replace(kml, "ARG");
            return programStarts;
        };
        handOver.openWithDesktop = [&](const QString& file) {
            seen << "desktop " + QString(file).replace(kml, "ARG");
            return desktopOpens;
        };
        LogTable table;
        const QString error =
            GoogleEarthExport::open(table, "/logs/f.gpx", {}, command, kml, handOver);
        QCOMPARE(seen.join("|"), calls);
        if (message.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(message) && error.contains(kml), qPrintable(error));
        QCOMPARE(QFile::exists(kml), writable);
    }
};

// The child of mapStartsOrSaysWhyNot: a window opens the map as Ctrl+M does and reports what
// came of it ("kill": the browser's process is killed once the page is up).
int RunMapChild(const char* action) {
    WindowHarness h;
    h.start();
    if (!h.load(h.write("f.gpx", FlightGpx(20).toUtf8()))) return 2;
    h.window->menus().googleMapsView->trigger();
    const QString note = h.window->status()->noteText();
    MapView& map = *h.window->mapView();
    const auto settled = [&] { return map.isMapReady() || !map.mapFailure().isEmpty(); };
    for (int i = 0; i < kPageWait / 50 && !settled(); ++i) RunEventsFor(50);
    if (QString(action) == "kill" && map.isMapReady()) {
        kill(static_cast<pid_t>(map.page()->renderProcessPid()), SIGKILL);
        for (int i = 0; i < kPageWait / 50 && map.isMapReady(); ++i) RunEventsFor(50);
    }
    h.window->SelectRow(5, -1);
    RunEventsFor(200);
    QTextStream out(stdout);
    out << "ready=" << int(map.isMapReady()) << "\nfailure=" << map.mapFailure()
        << "\nnote=" << note << "\nselected=" << h.window->selectedRow() << "\n";
    return 0;
}

TS_WINDOW_SUITE(MapView, MapViewTest)

#include "mapview_test.moc"
