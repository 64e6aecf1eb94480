#include "formstestsupport.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTest>
#include <QTime>

#include "fileinfowindow.h"
#include "logtablemodel.h"

namespace ts::test {

namespace {

QString Gpx(int points, const QMap<int, int>& errorCodes, bool badChecksums, bool timed) {
    QString o;
    o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx creator=\"test\">\n<metadata>\n";
    o += "<desc>TEST FW 1.0</desc>\n</metadata>\n<trk>\n<trkseg>\n";
    for (int r = 1; r <= points; ++r) {
        o += QString("<trkpt lat=\"48.%1\" lon=\"11.%1\">\n").arg(r, 4, 10, QChar('0'));
        o += QString("<ele>%1.5</ele>\n").arg(500 + r);
        if (timed)
            o += "<time>2026-05-14T" + QTime(10, 0).addSecs(r - 1).toString("HH:mm:ss") +
                 "Z</time>\n";
        o += "<extensions>\n";
        o += QString("<ele_raw>%1.25</ele_raw>\n").arg(501 + r);
        o += QString("<Voltage>%1.%2</Voltage>\n").arg(16 - r % 3).arg(r % 10);
        o += QString("<Current>%1.5</Current>\n").arg(10 + r % 7);
        o += QString("<ErrorCode>%1</ErrorCode>\n").arg(errorCodes.value(r, 0));
        o += "</extensions>\n</trkpt>\n";
        if (badChecksums) o += "<!-- 1 -->\n";
    }
    o += "</trkseg>\n</trk>\n";
    if (badChecksums) o += "<!-- 1 -->\n";
    o += "</gpx>\n";
    return o;
}

}  // namespace

QString FlightGpx(int points, const QMap<int, int>& errorCodes, bool badChecksums) {
    return Gpx(points, errorCodes, badChecksums, false);
}

QString TimedFlightGpx(int points, const QMap<int, int>& errorCodes) {
    return Gpx(points, errorCodes, false, true);
}

QString DeviceNode(const QTemporaryDir& dir) {
    if (geteuid() != 0) return QStringLiteral("/dev/null");
    const QString node = dir.filePath(QStringLiteral("null-device"));
    if (mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
    return node;
}

QString RecordingWindow::snapshot(const char* hook) const {
    return QString("%1 rows=%2 waiting=%3 bar=%4 info=%5")
        .arg(hook)
        .arg(tableModel()->rowCount())
        .arg(QGuiApplication::overrideCursor() != nullptr)
        .arg(progressBar()->isVisible())
        .arg(infoWindow()->firmwareText());
}

RecordingWindow::RecordingWindow(MainWindowSetup setup, QStringList* events)
    : MainWindow(std::move(setup)), events_(events) {
    connect(this, &MainWindow::chartsBuilt, this, [this] { *events_ << snapshot("charts"); });
}
void RecordingWindow::RefreshMapView() {
    *events_ << snapshot("map");
    MainWindow::RefreshMapView();
}

WindowHarness::WindowHarness(QStringList arguments, bool checksumTest,
                             const QString& settingsFile) {
    // The marker folder is ours, so the user's own marker never switches the test on.
    QDir(dir.path()).mkpath("windir");
    const QString windir = dir.filePath("windir");
    if (checksumTest) QFile(windir + "/trackscope2-checksum.on").open(QIODevice::WriteOnly);
    qputenv("windir", windir.toLocal8Bit());

    settingsPath = settingsFile.isEmpty() ? dir.filePath("settings.ini") : settingsFile;
    MainWindowSetup setup;
    setup.arguments = std::move(arguments);
    setup.settings = std::make_unique<SettingsStore>(settingsPath);
    setup.dialogs = std::make_unique<RecordingDialogs>(dialogs);
    window = std::make_unique<RecordingWindow>(std::move(setup), &dialogs->events);
    QObject::connect(window.get(), &MainWindow::rowSelected,
                     [log = dialogs](int row) { log->events << QString("select %1").arg(row); });
}

WindowHarness::~WindowHarness() {
    window.reset();
    qunsetenv("windir");
}

void WindowHarness::start() {
    QSignalSpy started(window.get(), &MainWindow::startupFinished);
    window->show();
    QVERIFY(started.wait(5000));
    if (window->loading()) {
        QSignalSpy loaded(window.get(), &MainWindow::loadFinished);
        QVERIFY(loaded.wait(10000));
    }
}

bool WindowHarness::load(const QString& path) {
    QSignalSpy finished(window.get(), &MainWindow::loadFinished);
    window->LoadGpxFile(path);
    if (finished.isEmpty() && !finished.wait(10000)) return false;
    return finished.first().first().toBool();
}

QString WindowHarness::write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

}  // namespace ts::test
