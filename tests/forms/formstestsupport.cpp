#include "formstestsupport.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTime>

#include "../support/gpxlog.h"
#include "fileinfowindow.h"
#include "logtablemodel.h"

namespace ts::test {

namespace {

QString Gpx(int points, const QMap<int, int>& errorCodes, bool badChecksums, bool timed) {
    const auto text = [](const QString& s) { return s.toStdString(); };
    GpxLog log;
    log.root = "<gpx creator=\"test\">";
    log.metadata = {"<desc>TEST FW 1.0</desc>"};
    if (badChecksums) log.checksums = GpxChecksums::Wrong;
    for (int r = 1; r <= points; ++r) {
        GpxFields elements = {{"ele", text(QString("%1.5").arg(500 + r))}};
        if (timed)
            elements.push_back(
                {"time",
                 text("2026-05-14T" + QTime(10, 0).addSecs(r - 1).toString("HH:mm:ss") + "Z")});
        const QString place = QString("%1").arg(r, 4, 10, QChar('0'));
        log.point(text("48." + place), text("11." + place), elements,
                  {{"ele_raw", text(QString("%1.25").arg(501 + r))},
                   {"Voltage", text(QString("%1.%2").arg(16 - r % 3).arg(r % 10))},
                   {"Current", text(QString("%1.5").arg(10 + r % 7))},
                   {"ErrorCode", text(QString::number(errorCodes.value(r, 0)))}});
    }
    return QString::fromStdString(log.text());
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

bool ClickLink(QTextBrowser* browser, const QString& href) {
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href) continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(f.position() + 1);
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            // Just left of the cursor: inside the link's first character.
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                              browser->cursorRect(cursor).center() - QPoint(2, 0));
            return true;
        }
    return false;
}

}  // namespace ts::test
