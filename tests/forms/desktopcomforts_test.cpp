// The everyday comforts of the main window: the selected row follows keys and clicks, the
// status bar, Go to, recent files, drag and drop, file dialog folders and the header.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>

#include "fileinfowindow.h"
#include "flightsection.h"
#include "formstestsupport.h"
#include "helpactions.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "recentfiles.h"
#include "version.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

QString Fixture(const char* name) { return QString(TS_FIXTURES) + "/" + name; }

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
}

// Stand-ins for the desktop's launchers, alone on PATH: each adds its arguments to `log` as
// one line, "name|arg|arg", and ends with its exit code. A negative code leaves it out.
struct FakeLaunchers {
    FakeLaunchers(const QString& folder, int gtkLaunch, int xdgOpen)
        : log(folder + "/calls.txt"), path(qgetenv("PATH")) {
        QDir(folder).mkpath("bin");
        write(folder + "/bin/xdg-mime", "printf 'fake-editor.desktop\\n'", 0);
        if (gtkLaunch >= 0) write(folder + "/bin/gtk-launch", record("gtk-launch"), gtkLaunch);
        if (xdgOpen >= 0) write(folder + "/bin/xdg-open", record("xdg-open"), xdgOpen);
        qputenv("PATH", QFile::encodeName(folder + "/bin"));
    }
    ~FakeLaunchers() { qputenv("PATH", path); }
    QString record(const QString& name) const {
        return "IFS='|'; printf '%s\\n' \"" + name + "|$*\" >> '" + log + "'";
    }
    static void write(const QString& file, const QString& body, int code) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QString("#!/bin/sh\n%1\nexit %2\n").arg(body).arg(code).toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeUser);
    }
    QStringList calls() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString log;
    QByteArray path;
};

// The working folder for one test, the previous one back at its end.
struct WorkingFolder {
    explicit WorkingFolder(const QString& folder) : previous(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    QString previous;
};

}  // namespace

class DesktopComfortsTest : public QObject {
    Q_OBJECT
  private slots:
    void keysMoveTheSelectedRowAndNContinuesFromIt() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(120, {{5, 1}, {12, 2}, {100, 3}}).toUtf8())));
        MainWindow& w = *h.window;
        QCOMPARE(w.selectedRow(), 5);
        LogTableView* table = w.tableView();
        table->setFocus();
        for (int i = 0; i < 10; ++i) Press(table, Qt::Key_Down);
        QCOMPARE(w.selectedRow(), 15);
        QCOMPARE(w.tableModel()->data(w.tableModel()->index(14, 0), Qt::BackgroundRole).isValid(),
                 true);
        w.selectNextError();
        QCOMPARE(w.selectedRow(), 100);
        Press(table, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w.selectedRow(), 120);
        QCOMPARE(w.status()->pointText(), QString("point 120 of 120"));
        w.selectNextError();
        QCOMPARE(w.selectedRow(), 120);
        QCOMPARE(w.status()->noteText(), QString("No fault after this point"));

        // A click on a value cell selects its row; the status bar shows where that is.
        const QModelIndex cell = w.tableModel()->index(11, 2);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QCOMPARE(w.selectedRow(), 12);
        QCOMPARE(w.status()->pointText(), QString("point 12 of 120"));
        QCOMPARE(w.status()->faultText(), QString("fault 2 of 3"));
        // The cell's text, after its column's name.
        QCOMPARE(w.status()->cellText(),
                 w.tableModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString() + ": " +
                     w.tableModel()->data(cell).toString());
    }

    void goToTakesPointNumbersAndTimesOfDay() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        MainWindow& w = *h.window;
        h.dialogs->textAnswer = QString("3");
        w.goTo();
        QCOMPARE(w.selectedRow(), 3);
        h.dialogs->textAnswer = QString("10:00:01");
        w.goTo();
        QCOMPARE(w.selectedRow(), 2);
        h.dialogs->textAnswer = QString("99");
        w.goTo();
        QCOMPARE(w.selectedRow(), 2);
        QCOMPARE(w.status()->noteText(), QString("No point \"99\""));
        QVERIFY(w.menus().goTo->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_G));
    }

    void recentFilesSurviveARestart() {
        const QString log = Fixture("small-flight.gpx");
        QTemporaryDir keep;
        const QString settings = keep.filePath("kept.ini");
        {
            WindowHarness first({}, false, settings);
            first.start();
            QVERIFY(first.load(log));
            QVERIFY(first.load(first.write("other.gpx", FlightGpx(3).toUtf8())));
            QCOMPARE(first.window->recentFiles()->files().size(), 2);
            first.window->close();
            WindowHarness second({}, false, settings);
            second.start();
            const QStringList files = second.window->recentFiles()->files();
            QCOMPARE(files.size(), 2);
            QVERIFY(files.first().endsWith("other.gpx"));
            QCOMPARE(QFileInfo(files.last()).canonicalFilePath(),
                     QFileInfo(log).canonicalFilePath());
            QMenu* menu = second.window->menus().openRecent;
            QVERIFY(menu->isEnabled());
            QSignalSpy loaded(second.window.get(), &MainWindow::loadFinished);
            menu->actions().at(1)->trigger();
            QVERIFY(loaded.count() == 1 || loaded.wait(10000));
            QCOMPARE(QFileInfo(second.window->currentFileName()).canonicalFilePath(),
                     QFileInfo(log).canonicalFilePath());
            // F5 loads the shown log again.
            QVERIFY(second.window->menus().reload->shortcut() == QKeySequence::Refresh);
        }
    }

    void droppingALogOpensIt() {
        WindowHarness h;
        h.start();
        const QString path = h.write("dropped.gpx", FlightGpx(4).toUtf8());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QSignalSpy loaded(h.window.get(), &MainWindow::loadFinished);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(h.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(h.window.get(), &drop);
        QVERIFY(loaded.count() == 1 || loaded.wait(10000));
        QCOMPARE(h.window->currentFileName(), path);

        QMimeData text;
        text.setUrls({QUrl::fromLocalFile(h.write("notes.txt", "x"))});
        QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
        other.setAccepted(false);
        QCoreApplication::sendEvent(h.window.get(), &other);
        QVERIFY(!other.isAccepted());
    }

    void fileDialogsStartAtTheLogAndSavesAreConfirmed() {
        WindowHarness h;
        h.start();
        const QString path = h.write("flight.gpx", FlightGpx(4).toUtf8());
        QVERIFY(h.load(path));
        MainWindow& w = *h.window;
        w.openLog();
        QCOMPARE(h.dialogs->lastDirectory, h.dir.path());
        h.dialogs->saveAnswer = h.dir.filePath("out.csv");
        w.saveTableAsCsv();
        QCOMPARE(h.dialogs->lastDirectory, h.dir.filePath("flight.csv"));
        QVERIFY(QFile::exists(h.dir.filePath("out.csv")));
        QVERIFY(w.status()->noteText().startsWith("Saved "));
        QVERIFY(w.status()->noteText().endsWith("out.csv"));
    }

    void infoWindowSummaryLayoutAndEscape() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        FileInfoWindow* info = h.window->infoWindow();
        h.window->showFileInfo();
        const QString flight = info->flightSection()->toPlainText();
        QVERIFY2(flight.contains("small-flight.gpx"), qPrintable(flight));
        QVERIFY2(flight.contains("Points\n3, one every 1,0 s"), qPrintable(flight));
        const QSize before = info->statisticsTable()->size();
        info->resize(info->width() + 200, info->height() + 200);
        QCoreApplication::processEvents();
        QVERIFY(info->statisticsTable()->width() > before.width());
        QTest::keyClick(info, Qt::Key_Escape);
        QVERIFY(!info->isVisible());
    }

    void headerFitsAndPointColumnWidth() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(20, {{3, 1}}).toUtf8())));
        LogTableView* table = h.window->tableView();
        QVERIFY(table->verticalHeader()->width() >= 80);
        QHeaderView* header = table->horizontalHeader();
        const int column = 2;
        table->setColumnWidth(column, 12);
        const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                          header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, edge);
        QVERIFY2(table->columnWidth(column) > 12,
                 qPrintable(QString::number(table->columnWidth(column))));
    }

    // Row 0 becomes the header only with the second point.
    void aOnePointLogShowsItsNamesAsARow() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("one.gpx", FlightGpx(1).toUtf8())));
        LogTableModel* model = h.window->tableModel();
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(!h.window->tableView()->horizontalHeader()->isVisibleTo(h.window.get()));
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString("ele"));
        h.window->SelectRow(1, -1);
        QCOMPARE(h.window->tableView()->currentIndex().row(), 1);

        QVERIFY(h.load(h.write("two.gpx", FlightGpx(2).toUtf8())));
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(h.window->tableView()->horizontalHeader()->isVisibleTo(h.window.get()));
    }

    // The editor gets the log by a name no launcher takes for an option, also when it starts
    // with "-"; when no launcher opens it, an error box says so.
    void openInEditor_data() {
        QTest::addColumn<int>("gtkLaunch");
        QTest::addColumn<int>("xdgOpen");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("error");
        const QString gtk = "gtk-launch|fake-editor.desktop|PATH";
        const QString open = "xdg-open|file://PATH";
        QTest::newRow("editor starts") << 0 << -1 << QStringList{gtk} << false;
        QTest::newRow("launcher fails, desktop opens") << 1 << 0 << QStringList{gtk, open} << false;
        QTest::newRow("nothing opens it") << 1 << 4 << QStringList{gtk, open} << true;
        QTest::newRow("no launcher") << -1 << 3 << QStringList{open} << true;
    }
    void openInEditor() {
        QFETCH(int, gtkLaunch);
        QFETCH(int, xdgOpen);
        QFETCH(QStringList, calls);
        QFETCH(bool, error);
        WindowHarness h;
        h.start();
        h.write("-x.gpx", FlightGpx(3).toUtf8());
        WorkingFolder here(h.dir.path());
        QVERIFY(h.load("-x.gpx"));
        const QString absolute = QDir::current().absoluteFilePath("-x.gpx");
        FakeLaunchers launchers(h.dir.path(), gtkLaunch, xdgOpen);
        h.dialogs->events.clear();
        h.window->menus().openInEditor->trigger();
        QTRY_COMPARE(launchers.calls().size(), calls.size());
        QCOMPARE(launchers.calls(), calls.replaceInStrings("PATH", absolute));
        if (error)
            QTRY_COMPARE(h.dialogs->events,
                         QStringList{"critical|ERROR|No text editor could be started for -x.gpx"});
        QTest::qWait(300);  // a box that should not come would have come now
        QCOMPARE(h.dialogs->events.size(), error ? 1 : 0);
    }

    void aboutNamesTheVersionsAndLicences() {
        WindowHarness h;
        h.start();
        h.window->help()->showAbout();
        QVERIFY(h.dialogs->aboutText.contains(TS_VERSION));
        QVERIFY(h.dialogs->aboutText.contains(QT_VERSION_STR));
        QVERIFY(h.dialogs->aboutText.contains("QCustomPlot"));
    }
};

TS_WINDOW_SUITE(DesktopComforts, DesktopComfortsTest)

#include "desktopcomforts_test.moc"
