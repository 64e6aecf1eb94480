// The Help menu's windows, and the file dialogs of start-up, "Save GPX ..." and "Save KML as...".
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>

#include "cellstyle.h"
#include "formstestsupport.h"
#include "helpactions.h"
#include "mainstatusbar.h"
#include "mapmarks.h"
#include "settingsstore.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

QString Demo() { return QStringLiteral(TS_SAMPLES "/demo-flight.gpx"); }

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Hex(Rgb rgb) { return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

// Every item of the menu bar's menus that has keys, found here by walking the menus.
QList<QAction*> KeyedActions(const QMenu* menu) {
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            out += KeyedActions(a->menu());
        else if (!a->shortcuts().isEmpty() && a->isVisible())
            out << a;
    }
    return out;
}

}  // namespace

class HelpMenusTest : public QObject {
    Q_OBJECT
  private slots:
    // The list holds every item's keys beside its menu and caption, the keys of the load's
    // Escape, and an item added later.
    void keyboardShortcutsListEveryActionsKeys() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        QAction* later = w.menus().options->addAction("Later item");
        later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
        w.menus().keyboardShortcuts->trigger();
        ShortcutsDialog* dialog = w.help()->shortcuts();
        QVERIFY(dialog && dialog->isVisible());
        QTableWidget* table = dialog->table();
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text() + " = " + table->item(r, 1)->text();

        QList<QAction*> keyed;
        for (QAction* top : w.menuBar()->actions()) keyed += KeyedActions(top->menu());
        QVERIFY2(keyed.size() > 10, qPrintable(rows.join("\n")));
        for (const QAction* a : keyed) {
            const QString keys = a->shortcut().toString(QKeySequence::NativeText);
            const QString caption = QString(a->text()).remove('&');
            QVERIFY2(std::any_of(rows.begin(), rows.end(),
                                 [&](const QString& row) {
                                     return row.startsWith(keys + " = ") && row.endsWith(caption);
                                 }),
                     qPrintable(keys + " " + caption + "\n" + rows.join("\n")));
        }
        for (const char* row : {"Ctrl+O = File > Open GPX ...", "F8 = Windows > Fault list",
                                "Ctrl+T = Windows > Tile charts", "N = Options > Next",
                                "Ctrl+J = Options > Later item", "Esc = Stop the load"})
            QVERIFY2(rows.contains(row), qPrintable(rows.join("\n")));
        QCOMPARE(rows.size(), keyed.size() + 1);
    }

    // The key shows the table's flag and row colours and the map's marks; the map page draws
    // its marks in the colours the key shows.
    void coloursExplainTheCellsAndTheMapsMarks() {
        WindowHarness h;
        h.start();
        h.window->menus().colours->trigger();
        ColoursDialog* dialog = h.window->help()->colours();
        QVERIFY(dialog && dialog->isVisible());
        const QString html = dialog->text()->toHtml().toLower();
        for (const Rgb c :
             {FlagColour(Flag::Error), FlagColour(Flag::Warning), FlagColour(Flag::GpsWarning),
              FlagColour(Flag::MotorEvent), kSelectedRowColour, kChecksumFailedColour})
            QVERIFY2(html.contains(Hex(c)), qPrintable(Hex(c)));
        const QString page =
            QString::fromUtf8(ReadAll(TS_SAMPLES "/../data/trackmap.html")).toLower();
        QVERIFY(!page.isEmpty());
        for (const Rgb c : {kMapErrorFaultColour, kMapWarningFaultColour, kMapHomeColour,
                            kMapEndColour, kMapLostColour, kMapPhotoColour}) {
            QVERIFY2(html.contains(Hex(c)), qPrintable(Hex(c)));
            QVERIFY2(page.contains(Hex(c)), qPrintable(Hex(c)));
        }
        const QString text = dialog->text()->toPlainText();
        for (const char* meaning : {"Error", "Warning", "The selected point", "Home"})
            QVERIFY2(text.contains(meaning), qPrintable(text));
    }

    // The read-me beside the data files, read-only.
    void readMeShowsTheReadme() {
        WindowHarness h;
        h.start();
        h.window->menus().readMe->trigger();
        ReadMeWindow* readMe = h.window->help()->readMe();
        QVERIFY(readMe && readMe->isVisible());
        QVERIFY(readMe->text()->isReadOnly());
        const QString text = readMe->text()->toPlainText();
        QVERIFY2(text.contains("TrackScope2 is a desktop viewer"), qPrintable(text.left(300)));
        QVERIFY(h.dialogs->events.filter("critical").isEmpty());
        // A name that is no file is refused by name.
        QVERIFY(readMe->showFile(h.dir.path()).startsWith(h.dir.path() + ": "));
    }

    // Without a log on the command line the Open dialog starts in the folder of the last log.
    void startupOpensTheDialogInTheLastLogsFolder() {
        QTemporaryDir logs;
        const QString last = logs.filePath("flight.gpx");
        QVERIFY(QFile::copy(Demo(), last));
        const QString settings = logs.filePath("settings.ini");
        {
            SettingsStore store(settings);
            store.setRecentFiles({last, "/elsewhere/older.gpx"});
            store.sync();
        }
        WindowHarness h({}, false, settings);
        h.start();
        QCOMPARE(h.dialogs->events.filter("open|").size(), 1);
        QCOMPARE(h.dialogs->lastDirectory, logs.path());
    }

    // "Save GPX ..." keeps its caption; its dialog says it writes the table as CSV.
    void saveGpxDialogSaysItWritesCsv() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        QCOMPARE(h.window->menus().saveCsv->text(), QString("Save GPX ..."));
        h.window->menus().saveCsv->trigger();
        QCOMPARE(h.dialogs->events.last(), QString("save|Table as CSV (*.csv)"));
        QCOMPARE(h.dialogs->lastCaption, QString("Save the table as CSV"));
    }

    // "Save KML as..." writes the Google Earth file where the user chooses, with the menu's
    // ticks, or names the file it cannot write and leaves nothing.
    void saveKmlAsWritesTheChosenFile() {
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        QVERIFY(!w.menus().saveKml->isEnabled());
        QVERIFY(h.load(Demo()));
        QVERIFY(w.menus().saveKml->isEnabled());
        h.dialogs->saveAnswer = h.dir.filePath("chosen.kml");
        w.menus().saveKml->trigger();
        QCOMPARE(h.dialogs->events.last(), QString("save|Google Earth file (*.kml)"));
        QCOMPARE(h.dialogs->lastDirectory, QString(TS_SAMPLES "/demo-flight.kml"));
        QCOMPARE(ReadAll(h.dialogs->saveAnswer), ReadAll(TS_FIXTURES "/demo-flight.kml"));
        QCOMPARE(w.status()->noteText(), "Saved " + h.dialogs->saveAnswer);

        w.menus().extrudeAltitude->setChecked(true);
        h.dialogs->saveAnswer = h.dir.filePath("extruded.kml");
        w.menus().saveKml->trigger();
        QVERIFY(ReadAll(h.dialogs->saveAnswer).contains("<extrude>1</extrude>"));

        h.dialogs->saveAnswer = h.dir.filePath("no/such/folder/x.kml");
        w.menus().saveKml->trigger();
        QVERIFY2(h.dialogs->events.last().startsWith("critical|ERROR|" + h.dialogs->saveAnswer),
                 qPrintable(h.dialogs->events.last()));
        QVERIFY(!QFile::exists(h.dialogs->saveAnswer));
    }

    // "Export flight report..." writes the PDF where the user chooses, dated by the log, or
    // names the file it cannot write and leaves nothing.
    void exportFlightReportWritesTheChosenFile() {
        qunsetenv("SOURCE_DATE_EPOCH");
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        QVERIFY(!w.menus().exportReport->isEnabled());
        QVERIFY(h.load(Demo()));
        QVERIFY(w.menus().exportReport->isEnabled());
        h.dialogs->saveAnswer = h.dir.filePath("chosen.pdf");
        w.menus().exportReport->trigger();
        QCOMPARE(h.dialogs->events.last(), QString("save|PDF document (*.pdf)"));
        QCOMPARE(h.dialogs->lastDirectory, QString(TS_SAMPLES "/demo-flight.pdf"));
        const QByteArray pdf = ReadAll(h.dialogs->saveAnswer);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.contains("/CreationDate (D:20260514100000Z)"));
        QCOMPARE(w.status()->noteText(), "Saved " + h.dialogs->saveAnswer);

        h.dialogs->saveAnswer = h.dir.filePath("no/such/folder/x.pdf");
        w.menus().exportReport->trigger();
        QVERIFY2(h.dialogs->events.last().startsWith("critical|ERROR|" + h.dialogs->saveAnswer),
                 qPrintable(h.dialogs->events.last()));
        QVERIFY(!QFile::exists(h.dialogs->saveAnswer));
    }
};

TS_WINDOW_SUITE(HelpMenus, HelpMenusTest)
#include "helpmenus_test.moc"
