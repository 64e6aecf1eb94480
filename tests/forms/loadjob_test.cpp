#include "loadjob.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "formstestsupport.h"
#include "inifile.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;
using State = LoadJob::State;

namespace {

QString Fixture(const char* name) { return QString(TS_FIXTURES) + "/" + name; }

LoadJob::Charts BatteryChart(bool replaceShown = true) {
    return {ReadChartDefinitions(IniFile::parse("[Chart1]\nChartName=Battery\nChartType=Line\n"
                                                "Series1Ident=Voltage\nSeries1Name=Voltage\n")),
            replaceShown,
            {}};
}

// Every state a job passes through, and what it hands over while Adopting.
struct Recorder {
    explicit Recorder(LoadJob& job) : job(job) {
        QObject::connect(&job, &LoadJob::stateChanged, &context, [this](State s) {
            states << s;
            if (s == State::Adopting) {
                file = this->job.fileName();
                log = this->job.takeLog();
                charts = this->job.takeCharts();
            }
        });
        QObject::connect(&job, &LoadJob::progress, &context, [this](int v) { progress << v; });
    }
    // Waits until the run has ended; false when it does not.
    bool waitForEnd() {
        return QTest::qWaitFor([this] { return !job.running(); }, 20000);
    }

    LoadJob& job;
    QObject context;
    QList<State> states;
    QList<int> progress;
    QString file;
    std::unique_ptr<LoadedLog> log;
    std::vector<ChartData> charts;
};

bool Start(LoadJob& job, const QString& path, LoadJob::Charts charts = BatteryChart()) {
    return job.start(path, {}, {}, std::move(charts));
}

// A log as the window would hold it, read by a job of its own.
std::unique_ptr<LoadedLog> ReadLog(const QString& path) {
    LoadJob reader;
    Recorder r(reader);
    if (!Start(reader, path) || !r.waitForEnd()) return nullptr;
    return std::move(r.log);
}

const QList<State> kFullRun = {State::Reading, State::BuildingCharts, State::Adopting, State::Done};

}  // namespace

class LoadJobTest : public QObject {
    Q_OBJECT
  private slots:
    void loadHandsOverTheLogAndItsCharts() {
        LoadJob job;
        QCOMPARE(job.state(), State::Idle);
        Recorder r(job);
        const QString path = Fixture("small-flight.gpx");
        QVERIFY(Start(job, path));
        QVERIFY(job.running() && job.readsFile());
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, kFullRun);
        QCOMPARE(r.file, path);
        QVERIFY(r.log && r.log->ok());
        QCOMPARE(r.log->load.table.rowCount(), 4);  // the header row and three points
        QCOMPARE(r.log->load.firmware, std::string("FC 2.1"));
        QCOMPARE(r.charts.size(), size_t(1));
        QCOMPARE(r.charts[0].name, std::string("Battery"));
        QCOMPARE(r.charts[0].series.at(0).size(), size_t(3));
        // Each stage fills the bar from 0; the charts begin when the read is done.
        QCOMPARE(r.progress.first(), 0);
        QVERIFY(r.progress.count(0) >= 2);
        for (int v : r.progress) QVERIFY(v >= 0 && v <= LoadJob::kProgressMax);
        QVERIFY(job.log() == nullptr);
    }

    // Whatever the window did not take while Adopting is not kept after Done.
    void leftoversGoAtDone() {
        LoadJob job;
        QVERIFY(Start(job, Fixture("small-flight.gpx")));
        QVERIFY(QTest::qWaitFor([&] { return job.state() == State::Done; }, 20000));
        QVERIFY(job.log() == nullptr);
        QVERIFY(job.takeLog() == nullptr);
        QVERIFY(job.takeCharts().empty());
    }

    void chartsForTheShownLog() {
        const auto shown = ReadLog(Fixture("small-flight.gpx"));
        QVERIFY(shown);
        LoadJob job;
        Recorder r(job);
        QVERIFY(job.startCharts(&shown->load.table, BatteryChart(false)));
        QVERIFY(!job.readsFile() && !job.replacesCharts());
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, (QList<State>{State::BuildingCharts, State::Adopting, State::Done}));
        QVERIFY(r.log == nullptr);
        QCOMPARE(r.charts.size(), size_t(1));
        QCOMPARE(r.charts[0].series.at(0).size(), size_t(3));
    }

    void failedReadsKeepTheirFailure_data() {
        QTest::addColumn<QString>("content");  // empty: no file
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QString() << int(LoadStatus::NotFound);
        QTest::newRow("broken") << "<?xml version=\"1.0\"?><gpx><trk><trkseg><trkpt"
                                << int(LoadStatus::Failed);
    }
    void failedReadsKeepTheirFailure() {
        QFETCH(QString, content);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("flight.gpx");
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        LoadJob job;
        Recorder r(job);
        QVERIFY(Start(job, path));
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, (QList<State>{State::Reading, State::Failed}));
        QVERIFY(job.log());
        QCOMPARE(int(job.log()->load.status), status);
        if (status == int(LoadStatus::Failed))
            QVERIFY2(QString::fromStdString(job.log()->load.error).startsWith(path),
                     job.log()->load.error.c_str());
        QCOMPARE(job.fileName(), path);
        // A failed job takes the next run.
        QVERIFY(Start(job, Fixture("small-flight.gpx")));
        QVERIFY(job.log() == nullptr);
        QVERIFY(r.waitForEnd());
        QCOMPARE(job.state(), State::Done);
    }

    // Cancelled in each state that works: the log is dropped and nothing is handed over.
    void cancelInEveryWorkingState_data() {
        QTest::addColumn<int>("cancelIn");
        QTest::addColumn<QList<State>>("expected");
        QTest::newRow("reading") << int(State::Reading)
                                 << QList<State>{State::Reading, State::Cancelled};
        QTest::newRow("building charts")
            << int(State::BuildingCharts)
            << QList<State>{State::Reading, State::BuildingCharts, State::Cancelled};
        // Too late: the log is the window's from here on.
        QTest::newRow("adopting") << int(State::Adopting) << kFullRun;
    }
    void cancelInEveryWorkingState() {
        QFETCH(int, cancelIn);
        QFETCH(QList<State>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.gpx");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(FlightGpx(20000).toUtf8());
        f.close();

        LoadJob job;
        QObject context;
        connect(&job, &LoadJob::stateChanged, &context, [&](State s) {
            if (int(s) == cancelIn) job.cancel();
        });
        Recorder r(job);
        QVERIFY(Start(job, path));
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, expected);
        QCOMPARE(r.log != nullptr, expected.last() == State::Done);
        QVERIFY(job.log() == nullptr);
        job.cancel();  // after the end: nothing to stop
        QCOMPARE(job.state(), expected.last());
    }

    void cancelledChartBuildHandsOverNothing() {
        const auto shown = ReadLog(Fixture("small-flight.gpx"));
        QVERIFY(shown);
        LoadJob job;
        Recorder r(job);
        QVERIFY(job.startCharts(&shown->load.table, BatteryChart()));
        job.cancel();
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, (QList<State>{State::BuildingCharts, State::Cancelled}));
        QVERIFY(r.charts.empty());
    }

    // A second run while one is going is refused and changes nothing of the first.
    void secondRunWhileOneIsGoing() {
        LoadJob job;
        Recorder r(job);
        const QString first = Fixture("small-flight.gpx");
        QVERIFY(Start(job, first));
        const LogTable other;
        QVERIFY(!Start(job, Fixture("checksum-good.gpx")));
        QVERIFY(!job.startCharts(&other, BatteryChart()));
        QCOMPARE(job.fileName(), first);
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.states, kFullRun);
        QCOMPARE(r.file, first);
        QCOMPARE(r.log->load.firmware, std::string("FC 2.1"));
    }

    // Gone in the middle of a run: it waits for its thread, which reads the job's log or the
    // shown table, and reports nothing more.
    void destroyedWhileRunning() {
        for (bool readsFile : {true, false}) {
            auto shown = ReadLog(Fixture("small-flight.gpx"));
            QVERIFY(shown);
            auto job = std::make_unique<LoadJob>();
            QSignalSpy states(job.get(), &LoadJob::stateChanged);
            if (readsFile)
                QVERIFY(Start(*job, Fixture("small-flight.gpx")));
            else
                QVERIFY(job->startCharts(&shown->load.table, BatteryChart()));
            job.reset();
            shown.reset();
            QTest::qWait(50);
            QCOMPARE(states.size(), 1);
        }
    }
};

TS_WINDOW_SUITE(LoadJob, LoadJobTest)

#include "loadjob_test.moc"
