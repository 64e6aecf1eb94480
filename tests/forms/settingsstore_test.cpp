#include "settingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using ts::MainWindowSettings;
using ts::SettingsStore;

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

int RunSettingsStoreTests(int argc, char** argv) {
    SettingsStoreTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "settingsstore_test.moc"
