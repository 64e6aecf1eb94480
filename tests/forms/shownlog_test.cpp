#include "shownlog.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "formstestsupport.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;
using State = LoadJob::State;

namespace {

QString Fixture(const char* name) { return QString(TS_FIXTURES) + "/" + name; }

// What the shown log said, in order: its states, and the path and row count it held at each
// side of a hand-over.
struct Events {
    explicit Events(ShownLog& shown) : shown(shown) {
        QObject::connect(&shown, &ShownLog::stateChanged, &context,
                         [this](State s) { list << QVariant::fromValue(s).toString(); });
        QObject::connect(&shown, &ShownLog::logAboutToChange, &context,
                         [this] { list << "before " + held(); });
        QObject::connect(&shown, &ShownLog::logChanged, &context,
                         [this] { list << "after " + held(); });
    }
    QString held() const {
        return QString("%1 %2")
            .arg(QFileInfo(shown.path()).fileName())
            .arg(shown.table().rowCount());
    }
    bool waitForEnd() {
        return QTest::qWaitFor([this] { return !shown.running(); }, 20000);
    }

    ShownLog& shown;
    QObject context;
    QStringList list;
};

// What a failed or cancelled load must leave as it was.
QStringList Held(const ShownLog& shown) {
    QStringList out{shown.path(), QString::number(shown.table().rowCount()),
                    QString::number(shown.log().errorLines.size()),
                    QString::number(shown.faultWalk().size())};
    for (int r = 0; r < shown.table().rowCount(); r += 7)
        out << QString::fromStdString(std::string(shown.table().cell(2, r)));
    return out;
}

}  // namespace

class ShownLogTest : public QObject {
    Q_OBJECT
  private slots:
    // A load hands its log over only at its end: the views see the old log before the change and
    // the new one after, before Adopting is reported.
    void loadsReplaceTheLogAndItsPath() {
        QTemporaryDir dir;
        ShownLog shown;
        shown.loadDataFiles();
        QVERIFY(shown.errorCodes().size() > 0);
        QVERIFY(!shown.hasLog() && shown.path().isEmpty() && !shown.missingFile());
        Events e(shown);
        QVERIFY(shown.load(Fixture("small-flight.gpx")));
        QVERIFY(!shown.load(Fixture("checksum-good.gpx")));  // one run at a time
        QVERIFY(e.waitForEnd());
        QCOMPARE(e.list, (QStringList{"Reading", "BuildingCharts", "before  1",
                                      "after small-flight.gpx 4", "Adopting", "Done"}));
        QCOMPARE(shown.path(), Fixture("small-flight.gpx"));

        e.list.clear();
        const QString next = dir.filePath("next.gpx");
        QFile f(next);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(FlightGpx(30, {{7, 3}, {20, 5}}).toUtf8());
        f.close();
        QVERIFY(shown.load(next));
        QVERIFY(e.waitForEnd());
        QCOMPARE(e.list.mid(2, 2), (QStringList{"before small-flight.gpx 4", "after next.gpx 31"}));
        QCOMPARE(shown.path(), next);
        QCOMPARE(shown.faultWalk(),
                 (std::vector<ErrorLine>{{7, shown.table().findColumn("ErrorCode")},
                                         {20, shown.table().findColumn("ErrorCode")}}));

        // Charts built again keep the log.
        e.list.clear();
        QVERIFY(shown.buildCharts(ShownLog::DefaultChartFile(), true));
        QVERIFY(e.waitForEnd());
        QCOMPARE(e.list, (QStringList{"BuildingCharts", "Adopting", "Done"}));
        QCOMPARE(shown.path(), next);
    }

    // A broken file, a missing one, and a cancel while reading or while charting: the log shown
    // stays, and nothing tells the views to let go of it.
    void failedAndCancelledLoadsKeepTheShownLog() {
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QString big = write("big.gpx", FlightGpx(20000, {{5, 1}}).toUtf8());
        ShownLog shown;
        shown.loadDataFiles();
        Events e(shown);
        QVERIFY(shown.load(write("e.gpx", FlightGpx(120, {{5, 1}, {12, 2}}).toUtf8())));
        QVERIFY(e.waitForEnd());
        const QStringList before = Held(shown);

        struct Case {
            const char* name;
            QString path;
            State cancelAt;  // Idle: no cancel
            State end;
            bool notFound;
        };
        const Case cases[] = {
            {"broken", write("broken.gpx", "<?xml version=\"1.0\"?><gpx><trk><trkseg><x"),
             State::Idle, State::Failed, false},
            {"missing", dir.filePath("gone.gpx"), State::Idle, State::Failed, true},
            {"cancel reading", big, State::Reading, State::Cancelled, false},
            {"cancel charting", big, State::BuildingCharts, State::Cancelled, false},
        };
        for (const Case& c : cases) {
            e.list.clear();
            QObject guard;
            connect(&shown, &ShownLog::stateChanged, &guard, [&](State s) {
                if (s == c.cancelAt) shown.cancel();
            });
            QVERIFY2(shown.load(c.path), c.name);
            QVERIFY2(e.waitForEnd(), c.name);
            QVERIFY2(e.list.last() == QVariant::fromValue(c.end).toString(),
                     qPrintable(e.list.join(" ")));
            QVERIFY2(e.list.filter("before").isEmpty(), c.name);
            QCOMPARE(Held(shown), before);
            QVERIFY(!shown.missingFile());  // a log is shown: its own file stays
            if (c.end == State::Failed) {
                QCOMPARE(shown.failure().notFound, c.notFound);
                QCOMPARE(shown.failure().path, c.path);
                QCOMPARE(shown.failure().text.isEmpty(), c.notFound);
            }
        }
    }

    // With no log shown, an open that finds no file leaves nothing to open in another program
    // until a log is shown; a broken file after it does not change that.
    void aMissingFirstFileWaitsForALog() {
        QTemporaryDir dir;
        ShownLog shown;
        Events e(shown);
        QVERIFY(shown.load(dir.filePath("gone.gpx")));
        QVERIFY(e.waitForEnd());
        QVERIFY(shown.missingFile() && !shown.hasLog());
        QFile broken(dir.filePath("broken.gpx"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<gpx><trk");
        broken.close();
        QVERIFY(shown.load(broken.fileName()));
        QVERIFY(e.waitForEnd());
        QVERIFY(shown.missingFile());
        QVERIFY(shown.load(Fixture("small-flight.gpx")));
        QVERIFY(e.waitForEnd());
        QVERIFY(!shown.missingFile() && shown.hasLog());
    }

    // "fault k of M": for every row, the place of its first fault in the walk, as a search of
    // the walk order finds it.
    void faultPositionIsTheRowsFirstFaultInTheWalk() {
        ShownLog shown;
        shown.loadDataFiles();
        Events e(shown);
        QVERIFY(shown.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        QVERIFY(e.waitForEnd());
        const std::vector<ErrorLine> walk = shown.log().errorLines.walkOrder();
        QCOMPARE(shown.faultWalk(), walk);
        QVERIFY(walk.size() > 10);
        for (int row = -1; row <= shown.table().rowCount(); ++row) {
            std::optional<std::pair<int, int>> expected;
            for (size_t i = 0; i < walk.size() && !expected; ++i)
                if (walk[i].row == row) expected = std::make_pair(int(i) + 1, int(walk.size()));
            QVERIFY2(shown.faultPosition(row) == expected, qPrintable(QString::number(row)));
        }

        // A row with faults in two columns counts as its first; the next row's is the third.
        QTemporaryDir dir;
        QStringList lines = FlightGpx(20, {{4, 1}, {9, 2}}).split('\n');
        int point = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith("<trkpt")) ++point;
            if (lines[i].startsWith("<ErrorCode>"))  // LOWBAT at points 4 and 15
                lines.insert(++i, point == 4 || point == 15 ? "<FCFlags2>0x23,0x03</FCFlags2>"
                                                            : "<FCFlags2>0x03,0x03</FCFlags2>");
        }
        QFile f(dir.filePath("two.gpx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n').toUtf8());
        f.close();
        QVERIFY(shown.load(f.fileName()));
        QVERIFY(e.waitForEnd());
        QCOMPARE(shown.faultWalk().size(), size_t(4));
        using Position = std::optional<std::pair<int, int>>;
        const std::pair<int, Position> rows[] = {{3, std::nullopt},     {4, std::pair{1, 4}},
                                                 {5, std::nullopt},     {9, std::pair{3, 4}},
                                                 {15, std::pair{4, 4}}, {20, std::nullopt}};
        for (const auto& [row, position] : rows)
            QVERIFY2(shown.faultPosition(row) == position, qPrintable(QString::number(row)));
    }
};

TS_WINDOW_SUITE(ShownLog, ShownLogTest)

#include "shownlog_test.moc"
