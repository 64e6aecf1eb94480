/*
 * Ties the main window's logbook and compare menu items to the logbook window and to the
 * comparison. A comparison needs a main log, so compareFlights() either compares at once, when the
 * shown log is among the chosen ones, or loads the first and parks the rest in pending_. The
 * window's loadFinished signal then picks up pending_ and starts the comparison. Requests that
 * come while a load is running are dropped.
 */
#include "logbookactions.h"

#include <QAction>
#include <QFileInfo>

#include "comparelink.h"
#include "logbookdb.h"
#include "logbookwindow.h"
#include "mainwindow.h"

namespace ts {

LogbookActions::LogbookActions(MainWindow& window, SettingsStore& settings, UserDialogs& dialogs,
                               CompareLink& compare, std::function<QWidget*()> dialogParent)
    : QObject(&window),
      window_(window),
      settings_(settings),
      dialogs_(dialogs),
      compare_(compare),
      dialogParent_(std::move(dialogParent)) {
    const MainMenus& m = window_.menus();
    connect(m.logbook, &QAction::triggered, this, &LogbookActions::openLogbook);
    connect(m.compareWith, &QAction::triggered, this, &LogbookActions::compareWith);
    connect(m.compareOff, &QAction::triggered, &compare_, &CompareLink::off);
    // The list is emptied whether or not the load worked, so a failed load can't leave paths
    // behind for a later, unrelated one.
    connect(&window_, &MainWindow::loadFinished, this, [this](bool ok) {
        QStringList paths = std::move(pending_);
        pending_.clear();
        if (ok && !paths.isEmpty()) compare_.compare(paths);
    });
}

void LogbookActions::openLogbook() {
    if (!logbook_) {
        std::string db = DefaultLogbookPath();
        if (db.empty()) {
            dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"),
                              QStringLiteral("The logbook has no place: neither XDG_DATA_HOME "
                                             "nor HOME is set."));
            return;
        }
        // Kept for later openings, so this runs once. The main window is its parent and deletes
        // it.
        logbook_ = new LogbookWindow(std::move(db), settings_, dialogs_,
                                     window_.shownLog().checkSettings(),
                                     window_.shownLog().errorCodes(), &window_);
        connect(logbook_, &LogbookWindow::openRequested, &window_, &MainWindow::LoadGpxFile);
        connect(logbook_, &LogbookWindow::compareRequested, this, &LogbookActions::compareFlights);
    }
    logbook_->open();
}

void LogbookActions::compareFlights(const QStringList& paths) {
    if (paths.size() < 2 || window_.loading() || compare_.loading()) return;
    // Both sides are made absolute, so a relative and a full path to one file still match.
    const QString shown = QFileInfo(window_.currentFileName()).absoluteFilePath();
    for (const QString& p : paths)
        if (window_.shownLog().hasLog() && QFileInfo(p).absoluteFilePath() == shown) {
            compare_.compare(paths);
            return;
        }
    // Set before the load starts, so the list is in place whenever loadFinished arrives. With A, B
    // and C chosen and none of them shown, A is loaded and B and C wait here.
    pending_ = paths.mid(1);
    window_.LoadGpxFile(paths.first());
}

void LogbookActions::compareWith() {
    if (!window_.shownLog().hasLog() || window_.loading() || compare_.loading()) return;
    const QString path =
        dialogs_.openFileName(dialogParent_(), QStringLiteral("*.gpx (*.gpx *.GPX)"),
                              QFileInfo(window_.currentFileName()).absolutePath());
    // An empty path means that no file was chosen, and the comparison stays as it is.
    if (path.isEmpty()) return;
    // Beside the flights compared already, up to four in all.
    QStringList paths = compare_.comparedLogs();
    paths << path;
    compare_.compare(paths);
}

}  // namespace ts
