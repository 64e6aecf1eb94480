#include "settingsstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <climits>
#include <thread>

#include "formstestsupport.h"
#include "placementcheck.h"
#include "windowsuite.h"

using ts::MainWindowSettings;
using ts::SettingsStore;

namespace {

// A store that opens a FIFO blocks until someone writes to it. After a while this writer
// comes, closes at once, and so ends the wait: the test then fails instead of hanging.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(const QString& fifo)
        : thread_([this, path = QFile::encodeName(fifo)] {
              for (int i = 0; i < 100 && !done_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              while (!done_) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      fired_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~FifoWatchdog() {
        done_ = true;
        thread_.join();
    }
    bool fired() const { return fired_; }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// The file type as the path itself has it, a link not followed.
mode_t TypeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void roundTripKeepsPlacementAndOptions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        MainWindowSettings saved;
        saved.placement = ts::WindowPlacement{true, QRect(40, 50, 900, 400)};
        saved.parseData = false;
        saved.autoJumpToErrorLine = false;
        saved.extrudeAltitude = true;
        saved.useRawGpsAltitude = true;
        saved.googleMapsView = true;
        SettingsStore(path).saveMainWindow(saved);

        const MainWindowSettings loaded = SettingsStore(path).loadMainWindow();
        QVERIFY(loaded.placement.has_value());
        QCOMPARE(loaded.placement->geometry, QRect(40, 50, 900, 400));
        QVERIFY(loaded.placement->maximized);
        QCOMPARE(loaded.parseData, false);
        QCOMPARE(loaded.autoJumpToErrorLine, false);
        QCOMPARE(loaded.extrudeAltitude, true);
        QCOMPARE(loaded.useRawGpsAltitude, true);
        QCOMPARE(loaded.googleMapsView, true);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("MenuParsedata.Checked").toString(),
                 QString("FALSE"));
    }

    void otherVersionIsIgnored_data() {
        QTest::addColumn<QVariant>("version");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("2") << QVariant(2);
        QTest::newRow("text") << QVariant("one");
    }
    void otherVersionIsIgnored() {
        QFETCH(QVariant, version);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        {
            QSettings raw(path, QSettings::IniFormat);
            if (version.isValid()) raw.setValue("Version", version);
            raw.setValue("MenuParsedata.Checked", "FALSE");
            raw.setValue("Left", 10);
            raw.setValue("Top", 10);
            raw.setValue("Width", 500);
            raw.setValue("Height", 300);
        }
        const MainWindowSettings loaded = SettingsStore(path).loadMainWindow();
        QVERIFY(!loaded.placement.has_value());
        QCOMPARE(loaded.parseData, true);
        QCOMPARE(loaded.autoJumpToErrorLine, true);
        QCOMPARE(loaded.extrudeAltitude, false);
    }

    // The photo log dialog's group follows the same version rule, on its own "Version".
    void photoLogGroupKeepsItsVersionRule() {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        ts::PhotoLogSettings saved;
        saved.dataFormat = 2;
        saved.timeDiff = QTime(3, 30, 5);
        saved.diffNegative = true;
        SettingsStore(path).savePhotoLog(saved);
        {
            QSettings raw(path, QSettings::IniFormat);
            QCOMPARE(raw.value("PhotoLog/Version").toInt(), 1);
            QCOMPARE(raw.value("PhotoLog/CBDataFormat.ItemIndex").toInt(), 2);
            QCOMPARE(raw.value("PhotoLog/TimeDiff.Time").toString(), QString("03:30:05"));
            QCOMPARE(raw.value("PhotoLog/RBDiffNeg.Checked").toString(), QString("TRUE"));
            QCOMPARE(raw.value("PhotoLog/RBDiffPos.Checked").toString(), QString("FALSE"));
        }
        const ts::PhotoLogSettings loaded = SettingsStore(path).loadPhotoLog();
        QCOMPARE(loaded.dataFormat, 2);
        QCOMPARE(loaded.timeDiff, QTime(3, 30, 5));
        QVERIFY(loaded.diffNegative);

        QSettings(path, QSettings::IniFormat).setValue("PhotoLog/Version", 2);
        const ts::PhotoLogSettings other = SettingsStore(path).loadPhotoLog();
        QCOMPARE(other.dataFormat, 0);
        QCOMPARE(other.timeDiff, QTime(0, 0));
        QVERIFY(!other.diffNegative);
        // Nor does the main window's version count for the group.
        QSettings(path, QSettings::IniFormat).setValue("Version", 1);
        QCOMPARE(SettingsStore(path).loadPhotoLog().dataFormat, 0);
    }

    void booleanTexts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");  // the option's default is true
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("NO") << "NO" << false;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("lower no") << "no" << false;
        QTest::newRow("unknown keeps default") << "maybe" << true;
        QTest::newRow("0 is no boolean text") << "0" << true;
    }
    void booleanTexts() {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        {
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue("Version", 1);
            raw.setValue("AutoJumpToErrorLine.Checked", stored);
        }
        QCOMPARE(SettingsStore(path).loadMainWindow().autoJumpToErrorLine, expected);
    }

    // A FIFO, a link to a device, a folder: the defaults, one message naming the file, and the
    // path as it was. A link to a regular file is used as the file.
    void settingsFileThatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a device") << "device link" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to nothing") << "dangling link" << false;
        QTest::newRow("link to a regular file") << "file link" << true;
        QTest::newRow("not there yet") << "missing" << true;
    }
    void settingsFileThatIsNoRegularFile() {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        const QString target = dir.filePath("target.ini");
        QString linkTarget;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("s.ini"));
        } else if (kind != "missing") {
            linkTarget = kind == "device link" ? ts::test::DeviceNode(dir)
                         : kind == "file link" ? target
                                               : dir.filePath("gone.ini");
            QVERIFY(!linkTarget.isEmpty());
            if (kind == "file link") {
                QSettings raw(target, QSettings::IniFormat);
                raw.setValue("Version", 1);
                raw.setValue("MenuParsedata.Checked", "FALSE");
            }
            QVERIFY(QFile::link(linkTarget, path));
        }
        const mode_t before = TypeOf(path);
        const mode_t targetBefore = linkTarget.isEmpty() ? 0 : TypeOf(linkTarget);

        FifoWatchdog watchdog(path);
        {
            SettingsStore store(path);
            QVERIFY2(!watchdog.fired(), "the store opened the FIFO");
            if (usable) {
                QVERIFY(store.fileProblem().isEmpty());
            } else {
                QVERIFY2(store.fileProblem().contains(path) &&
                             store.fileProblem().contains("not a regular file"),
                         qPrintable(store.fileProblem()));
            }
            QCOMPARE(store.loadMainWindow().parseData, kind != "file link");
            MainWindowSettings saved;
            saved.extrudeAltitude = true;
            store.saveMainWindow(saved);
            store.sync();
        }
        QVERIFY2(!watchdog.fired(), "the store opened the FIFO");
        if (!usable) {
            QCOMPARE(TypeOf(path), before);
            if (!linkTarget.isEmpty()) {
                QCOMPARE(QFile::symLinkTarget(path), linkTarget);
                QCOMPARE(TypeOf(linkTarget), targetBefore);
            }
        } else {
            // Written through the link, which stays.
            if (kind == "file link") QCOMPARE(TypeOf(path), mode_t(S_IFLNK));
            QCOMPARE(SettingsStore(path).loadMainWindow().extrudeAltitude, true);
        }
    }

    // Edges past the range of int make no placement: a QRect could not hold them.
    void placementBeyondIntIsNone_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("right edge") << "Left";
        QTest::newRow("bottom edge") << "Top";
    }
    void placementBeyondIntIsNone() {
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        {
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue("Version", 1);
            for (const char* k : {"Left", "Top"}) raw.setValue(k, 10);
            raw.setValue("Width", 1000);
            raw.setValue("Height", 1000);
            raw.setValue(key, INT_MAX - 500);
        }
        QVERIFY(!SettingsStore(path).loadMainWindow().placement);
    }

    // A stored placement comes back only with its title bar on a screen and no larger than
    // that screen.
    void placementFitsScreens_data() {
        QTest::addColumn<QRect>("placement");
        QTest::addColumn<bool>("secondScreen");  // 1920x1080 right of the first
        QTest::addColumn<bool>("fits");
        // The first screen's available area is 1600x1000 at 0,0.
        QTest::newRow("inside") << QRect(40, 50, 900, 400) << false << true;
        QTest::newRow("the whole area") << QRect(0, 0, 1600, 1000) << false << true;
        QTest::newRow("half out at the left") << QRect(-450, 100, 900, 400) << false << true;
        QTest::newRow("more than half out") << QRect(-451, 100, 900, 400) << false << false;
        QTest::newRow("1-pixel sliver") << QRect(1599, 999, 800, 500) << false << false;
        QTest::newRow("title bar above the area") << QRect(100, -5, 800, 500) << false << false;
        QTest::newRow("title bar on the last rows") << QRect(100, 990, 800, 500) << false << false;
        QTest::newRow("wider than the area") << QRect(0, 0, 1601, 500) << false << false;
        QTest::newRow("taller than the area") << QRect(0, 0, 800, 1001) << false << false;
        QTest::newRow("32767x32767 from int limits")
            << QRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX) << false << false;
        QTest::newRow("chart far right") << QRect(50000, 100, 400, 300) << true << false;
        QTest::newRow("on the second screen") << QRect(1700, 100, 1800, 1000) << true << true;
        QTest::newRow("across both, larger than each")
            << QRect(1000, 100, 2000, 500) << true << false;
        QTest::newRow("empty") << QRect(10, 10, 0, 0) << false << false;
    }
    void placementFitsScreens() {
        QFETCH(QRect, placement);
        QFETCH(bool, secondScreen);
        QFETCH(bool, fits);
        QList<QRect> screens = {QRect(0, 0, 1600, 1000)};
        if (secondScreen) screens << QRect(1600, 0, 1920, 1080);
        QCOMPARE(ts::PlacementFits(placement, screens), fits);
        QVERIFY(!ts::PlacementFits(placement, {}));
    }

    void checksumSeed_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("unset") << QVariant() << 0;
        QTest::newRow("4660") << QVariant(4660) << 4660;
        QTest::newRow("too big") << QVariant(70000) << 0;
        QTest::newRow("not a number") << QVariant("x") << 0;
    }
    void checksumSeed() {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        if (stored.isValid())
            QSettings(path, QSettings::IniFormat).setValue("Checksum/Seed", stored);
        QCOMPARE(int(SettingsStore(path).checksumSeed()), expected);
    }
};

TS_WINDOW_SUITE(SettingsStore, SettingsStoreTest)

#include "settingsstore_test.moc"
