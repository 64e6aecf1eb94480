/*
 * Builds the main window around one shown log and one row selection, and passes control between
 * the views, links and dialogs attached to them. A load enters through LoadGpxFile and comes back
 * as job states: loadStateChanged takes the charts in and lets finishLoad fill in the rest, or
 * puts the title back after a failure. A choice of row goes to selection_, whose changed signal
 * moves the views. The startup stage orders the beginning and the end: stored settings are applied
 * after the first show, and saveSettings writes nothing before that.
 */
#include "mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "chartlink.h"
#include "chartplacement.h"
#include "chartwindows.h"
#include "comparelink.h"
#include "csvwriter.h"
#include "desktopintegration.h"
#include "errornavigation.h"
#include "faultlist.h"
#include "fileinfowindow.h"
#include "flightcheckdock.h"
#include "flightsection.h"
#include "googleearthlink.h"
#include "gototarget.h"
#include "helpactions.h"
#include "inifile.h"
#include "loadprogress.h"
#include "logbookactions.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "maplink.h"
#include "mapview.h"
#include "photologdialog.h"
#include "placementcheck.h"
#include "recentfiles.h"
#include "replaybar.h"
#include "reportexport.h"
#include "tablelink.h"
#include "trackscopestyle.h"
#include "userdialogs.h"
#include "windowframe.h"

namespace ts {

namespace {

QString Title() { return QString::fromLatin1(MainWindow::kTitle); }

// The name in the encoding Qt uses for file names on this system, for code that takes a
// std::string path.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// Members left null in the setup get the ordinary settings store and dialogs. The order below
// matters: the layout comes before the menus, which list the flight check dock's own item, and the
// charts, map and links come after the objects they are handed. Stored settings are not applied
// here but in runStartup.
MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent),
      settings_(setup.settings ? std::move(setup.settings) : std::make_unique<SettingsStore>()),
      dialogs_(setup.dialogs ? std::move(setup.dialogs) : std::make_unique<UserDialogs>()),
      arguments_(std::move(setup.arguments)) {
    setWindowTitle(Title());
    buildLayout();
    menus_ = MainMenus::build(this);
    menus_.addViewItem(checks_->toggleViewAction());
    // QWidget::setStyle does not take ownership, so the window becomes the parent of the one style
    // that the menu bar and the table header share.
    auto* style = new TrackScopeStyle();
    style->setParent(this);
    menuBar()->setStyle(style);
    table_->horizontalHeader()->setStyle(style);
    connectMenus();
    setInitialPlacement();

    info_ = new FileInfoWindow(this);
    connect(info_->flightSection(), &FlightSection::lastPositionCopied, this,
            [this](const QString& position) {
                status_->note(QStringLiteral("Copied %1").arg(position));
            });
    photoLog_ = new PhotoLogDialog(*settings_, *dialogs_, this);

    charts_ = new ChartWindows(this, *settings_, *dialogs_, menus_.windows);
    chartLink_ = new ChartLink(*charts_, shown_, *settings_, menus_, this);
    connectReplay();

    status_ = std::make_unique<MainStatusBar>(statusBar());
    connect(chartLink_, &ChartLink::note, this,
            [this](const QString& text) { status_->note(text); });
    recent_ = new RecentFiles(menus_.openRecent, *settings_, this);
    connect(recent_, &RecentFiles::openRequested, this, &MainWindow::LoadGpxFile);
    setAcceptDrops(true);

    map_ = new MapView(*settings_, this);
    map_->setDialogs(*dialogs_);
    mapLink_ = new MapLink(*map_, shown_, selection_, this);
    // The item shows the link's state; ticking it sets the state, choosing it switches the map.
    connect(mapLink_, &MapLink::onChanged, menus_.googleMapsView, &QAction::setChecked);
    // This and the connection above do not chase each other: QAction emits toggled only when the
    // tick really changes.
    connect(menus_.googleMapsView, &QAction::toggled, mapLink_, &MapLink::setOn);
    connect(menus_.googleMapsView, &QAction::triggered, mapLink_, &MapLink::switchTo);
    connect(mapLink_, &MapLink::failed, this, [this](const QString& text) {
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), text);
    });
    connect(photoLog_, &PhotoLogDialog::photosPlaced, map_, &MapView::setPhotos);
    connect(map_, &MapView::withoutSandbox, this, [this] {
        status_->note(QStringLiteral("Running as root: the map runs without the browser sandbox."));
    });

    compare_ = new CompareLink(shown_, *charts_, *map_, this);
    connect(compare_, &CompareLink::changed, this, [this](bool on) {
        // Flights are compared at the same flight time, and the axis says so.
        if (on && !menus_.xAxisFlight->isChecked()) menus_.xAxisFlight->trigger();
        // The compared flights get the current row at once; otherwise they would wait for the next
        // change of the selection.
        compare_->showRow(selection_.row());
        updateActions();
    });
    connect(&selection_, &RowSelection::changed, compare_,
            [this](int row) { compare_->showRow(row); });
    connect(compare_, &CompareLink::failed, this, [this](const QString& text) {
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), text);
    });
    logbook_ = new LogbookActions(*this, *settings_, *dialogs_, *compare_,
                                  [this] { return dialogParent(); });

    connectShownLog();
    connectSelection();
    updateActions();
}

MainWindow::~MainWindow() {
    // Covers a window destroyed without a saving close. One that never finished its startup stores
    // nothing, because saveSettings returns early.
    if (startup_ != Startup::Saved) saveSettings();
    // The chart windows store their placements through settings_, which goes before children.
    delete charts_;
    // changeEvent and closeEvent test this pointer before they use the charts.
    charts_ = nullptr;
    // Qt still asks the views for data while it takes the window down, after the log is gone.
    model_->beginTableChange();
    model_->endTableChange(nullptr);
}

// Creates the central column (progress, table, replay bar) and the two docks. The model comes
// before the table view and both before the link that joins them. shown_ and selection_ are
// members, so the views can be given references to them here, before a log is loaded.
void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The progress bar, and beside it during a load the button that stops it.
    progress_ = new LoadProgress(layout, this);
    connect(progress_, &LoadProgress::cancelRequested, this, &MainWindow::cancelLoad);

    model_ = new LogTableModel(this);
    model_->endTableChange(&shown_.table());
    model_->setErrorCodes(&shown_.errorCodes());
    table_ = new LogTableView(model_, central);
    tableLink_ = new TableLink(*model_, *table_, shown_, selection_, this);
    layout->addWidget(table_);
    replay_ = new ReplayBar(central);
    layout->addWidget(replay_);
    setCentralWidget(central);

    faults_ = new FaultListDock(this);
    faults_->model()->setErrorCodes(&shown_.errorCodes());
    faults_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                             Qt::BottomDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, faults_);
    // Stays hidden until its menu item is chosen. The flight check dock below is hidden too, but
    // applySettings shows it again when the stored settings say so.
    faults_->hide();

    checks_ = new FlightCheckDock(shown_, selection_, this);
    addDockWidget(Qt::RightDockWidgetArea, checks_);
    checks_->hide();
}

// Makes selection_ the one meeting point: a view reports a choice with select() and its origin,
// and the changed signal brings the other views along. Qt calls directly connected slots in the
// order they were connected, so moving a line here changes the order in which the views follow.
void MainWindow::connectSelection() {
    RowSelection* s = &selection_;
    // Anyone's choice of a row pauses the replay, except its own steps.
    connect(s, &RowSelection::requested, replay_, [this](SelectionOrigin origin) {
        if (origin != SelectionOrigin::Replay) replay_->pause();
    });
    // The views follow in this order: the map, the table, the charts, then the rest.
    connect(s, &RowSelection::changed, mapLink_, &MapLink::showMarkerAt);
    connect(s, &RowSelection::changed, tableLink_, &TableLink::follow);
    connect(s, &RowSelection::changed, charts_, &ChartWindows::setSelectedRow);
    // Has to come after the table's follow: updateStatus reads the current column, its name and
    // the cell's text from tableLink_, and would otherwise show those of the row just left.
    connect(s, &RowSelection::changed, this, &MainWindow::updateStatus);
    connect(s, &RowSelection::columnMoved, this, &MainWindow::updateStatus);
    connect(s, &RowSelection::changed, replay_, &ReplayBar::showRow);
    // Connected last, so that whatever rowSelected sets off finds the views above already on the
    // new row.
    connect(s, &RowSelection::changed, this, &MainWindow::rowSelected);

    // The views that select; the table's and the map's choices come through their links.
    const auto selectAs = [s](SelectionOrigin origin) {
        // Charts and the replay know a row but no column, and pass -1 for it, as goTo does.
        return [s, origin](int row) { s->select(row, -1, origin); };
    };
    connect(charts_, &ChartWindows::rowClicked, s, selectAs(SelectionOrigin::Chart));
    connect(faults_, &FaultListDock::entryChosen, s,
            [s](int row, int column) { s->select(row, column, SelectionOrigin::FaultList); });
    connect(info_, &FileInfoWindow::selectRowRequested, s,
            [s](int row, int column) { s->select(row, column, SelectionOrigin::FileInfo); });
    connect(replay_, &ReplayBar::rowDue, s, selectAs(SelectionOrigin::Replay));
    connect(replay_, &ReplayBar::rowChosen, s, selectAs(SelectionOrigin::Slider));
}

// Connects the shown log's signals. Around an exchange of logs logAboutToChange lets go of the old
// one and logChanged takes up the new one, while loadStateChanged follows the job as a whole.
void MainWindow::connectShownLog() {
    connect(&shown_, &ShownLog::progress, progress_->bar(), &QProgressBar::setValue);
    connect(&shown_, &ShownLog::logAboutToChange, this, &MainWindow::logAboutToChange);
    connect(&shown_, &ShownLog::logChanged, this, &MainWindow::logChanged);
    connect(&shown_, &ShownLog::stateChanged, this, &MainWindow::loadStateChanged);
}

void MainWindow::connectReplay() {
    // Set before speedChanged is connected, so restoring the stored speed does not write it
    // straight back.
    replay_->setSpeed(settings_->loadReplay().speed);
    connect(replay_, &ReplayBar::speedChanged, this, [this](int speed) {
        settings_->saveReplay({speed});
        settings_->sync();
    });
    connect(menus_.playPause, &QAction::triggered, replay_, &ReplayBar::togglePlay);
}

// Runs before the status bar, charts and map exist. The lambdas therefore capture the window and
// look its members up when they fire, and dialogParent is passed as a function because its answer
// changes as the map is shown, hidden or minimized.
void MainWindow::connectMenus() {
    connect(menus_.openGpx, &QAction::triggered, this, &MainWindow::openLog);
    connect(menus_.saveCsv, &QAction::triggered, this, &MainWindow::saveTableAsCsv);
    connect(menus_.showGpxInfo, &QAction::triggered, this, &MainWindow::showFileInfo);
    connect(menus_.openInEditor, &QAction::triggered, this, &MainWindow::openInEditor);
    connect(menus_.createPhotoLog, &QAction::triggered, this, &MainWindow::createPhotoLog);
    report_ = new ReportExport(
        shown_, *settings_, *dialogs_, [this] { return dialogParent(); },
        [this] { return logFolder(); }, this);
    connect(report_, &ReportExport::note, this, [this](const QString& t) { status_->note(t); });
    connect(menus_.exportReport, &QAction::triggered, report_, &ReportExport::exportReport);
    connect(menus_.exit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(menus_.parseData, &QAction::toggled, this, &MainWindow::setParseData);
    connect(menus_.hideEmptyColumns, &QAction::toggled, this, [this](bool on) {
        tableLink_->setHideEmptyColumns(on);
        saveSettings();
    });
    connect(menus_.prev, &QAction::triggered, this, &MainWindow::selectPreviousError);
    connect(menus_.next, &QAction::triggered, this, &MainWindow::selectNextError);
    connect(menus_.addUserChart, &QAction::triggered, this, &MainWindow::addUserChart);
    connect(menus_.goTo, &QAction::triggered, this, &MainWindow::goTo);
    // Listens to triggered, not toggled: the visibility connection below sets the tick with
    // setChecked, which emits toggled but not triggered, so closing the dock does not lead back
    // here.
    connect(menus_.faultList, &QAction::triggered, this, [this](bool on) {
        faults_->setVisible(on);
        if (!on) return;
        // Wide enough for a fault's text the first time; after that as the user left it.
        if (!faultListSized_) resizeDocks({faults_}, {kFaultListWidth}, Qt::Horizontal);
        faultListSized_ = true;
        faults_->filterBox()->setFocus();
    });
    // Its close button hides it; minimizing the window does not uncheck it.
    // The dock also hides while the window is being destroyed: nothing of the window is used.
    connect(faults_, &QDockWidget::visibilityChanged, menus_.faultList,
            [item = menus_.faultList, dock = faults_] { item->setChecked(!dock->isHidden()); });
    connect(menus_.reload, &QAction::triggered, this, &MainWindow::reloadLog);
    earth_ = new GoogleEarthLink(
        menus_, shown_, *settings_, *dialogs_, [this] { return dialogParent(); }, this);
    connect(earth_, &GoogleEarthLink::note, this, [this](const QString& t) { status_->note(t); });
    help_ = new HelpActions(menus_, *this, *dialogs_, [this] { return dialogParent(); });
}

// Top left, full width, down to the charts' first row; maximized when there is more than one
// screen.
void MainWindow::setInitialPlacement() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    WindowFrame::place(this, ToQRect(FirstMainWindowPlacement(ToScreenRect(area))));
    // Maximized after placing, so the rectangle set above is there to return to when the window is
    // restored.
    if (QGuiApplication::screens().size() >= 2) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows find the stage already moved on, so the startup is scheduled once in the
    // window's life.
    if (startup_ != Startup::Waiting) return;
    startup_ = Startup::Scheduled;
    // After the window is on screen, so the open dialog and the load have a window to belong to.
    QTimer::singleShot(0, this, &MainWindow::runStartup);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Goes on only for a window that was minimized and no longer is. charts_ is tested because
    // setInitialPlacement can change the window state before the constructor has created the
    // charts.
    if (event->type() != QEvent::WindowStateChange || isMinimized() || !charts_) return;
    // The window manager minimizes the charts with their owner; they come back with it.
    if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)
        charts_->ownerRestored();
}

// Does the part of the start that needs a visible window: reports a problem with the settings
// file, loads the data files, applies the stored settings, then opens the first log. The stage
// becomes Done before that log is asked for, so that updateActions and saveSettings already treat
// the window as ready.
void MainWindow::runStartup() {
    if (!settings_->fileProblem().isEmpty())
        dialogs_->warning(dialogParent(), QStringLiteral("WARNING"), settings_->fileProblem());
    // The decimal comma is built into the number helpers; nothing to switch here.
    earth_->setCommand(DesktopIntegration::FindGoogleEarthCommand());
    shown_.loadDataFiles();
    if (!shown_.checkFileProblems().isEmpty()) status_->note(shown_.checkFileProblems());
    shown_.setChecksumTest(DesktopIntegration::ChecksumMarkerExists(), settings_->checksumSeed());
    // Still before Done: a tick set here may fire its toggled signal, and a handler that calls
    // saveSettings must not store settings that are half applied.
    applySettings(settings_->loadMainWindow());
    table_->setHeaderHints(&shown_.headerHints());
    chartLink_->buildChartFileMenu();
    startup_ = Startup::Done;
    updateActions();

    // Only the first argument counts. Without arguments value(0) is an empty string, which
    // contains no suffix, so the open dialog comes up instead.
    const QString first = arguments_.value(0);
    if (first.contains(QLatin1String(".gpx")) || first.contains(QLatin1String(".GPX")))
        LoadGpxFile(first);
    else
        openLog();
    // Tells that the startup is through, not that a log is shown; loadFinished reports the load.
    emit startupFinished();
}

void MainWindow::applySettings(const MainWindowSettings& s) {
    menus_.applyTicks(s);
    mapLink_->setOn(s.googleMapsView);
    checks_->setVisible(s.flightCheck);
    // With no stored placement, or one that does not fit the screens available now, the window
    // stays where setInitialPlacement put it.
    if (!s.placement || !PlacementFits(s.placement->geometry, AvailableScreenAreas())) return;
    // With two screens setInitialPlacement has already maximized the window. That state goes
    // first, so the stored rectangle applies to the normal window, and a window stored as not
    // maximized comes back that way.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    WindowFrame::place(this, s.placement->geometry);
    if (s.placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

MainWindowSettings MainWindow::currentSettings() const {
    MainWindowSettings s;
    menus_.readTicks(s);
    s.googleMapsView = mapLink_->on();
    // isHidden() asks about the dock itself. isVisible() would also be false whenever the window
    // around it is hidden, and an open dock would then be stored as closed.
    s.flightCheck = !checks_->isHidden();
    WindowPlacement p;
    p.maximized = isMaximized();
    p.geometry = WindowFrame::of(this);
    s.placement = p;
    return s;
}

void MainWindow::saveSettings() {
    // Before the stored settings were read, saving would only overwrite them with defaults.
    if (startup_ < Startup::Done) return;
    settings_->saveMainWindow(currentSettings());
    map_->saveSettings();
    settings_->sync();
    // The destructor looks for this stage and does not write the settings a second time.
    startup_ = Startup::Saved;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The program ends now, not when the load would have.
    cancelLoad();
    saveSettings();
    if (charts_) charts_->storeForExit();
    QMainWindow::closeEvent(event);
}

// Works out anew what is enabled from the load state, the shown log and the startup stage, so it
// can be called at any moment and in any order. It has to run after each change of those;
// loadStateChanged calls it for every state of a job.
void MainWindow::updateActions() {
    const bool busy = shown_.working();
    const bool hasLog = shown_.hasLog();
    // A log's file, or none asked for yet: an open that found no file takes it away.
    const bool file = !shown_.missingFile();
    // Saving during a load would race the table that the load hands over; a photo run reads
    // that table too.
    for (QAction* a : {menus_.openGpx, menus_.openRecent->menuAction(), menus_.addUserChart,
                       menus_.saveCsv, menus_.createPhotoLog})
        a->setEnabled(!busy);
    menus_.selectChartFiles->setEnabled(!busy);
    menus_.reload->setEnabled(!busy && hasLog);
    menus_.saveKml->setEnabled(!busy && hasLog);
    // The report needs the log's summary as well. hasLog is tested first, so the log is not asked
    // for one when none is shown.
    menus_.exportReport->setEnabled(!busy && hasLog && shown_.log().summary.has_value());
    // Not tied to busy: the editor gets the path of the shown log and does not touch the table.
    menus_.openInEditor->setEnabled(hasLog);
    menus_.compareWith->setEnabled(!busy && hasLog);
    menus_.compareOff->setEnabled(compare_ && compare_->on());
    // runStartup sets the Google Earth command, so before it is done the item waits, unless a log
    // is already shown.
    menus_.openInGoogleEarth->setEnabled((startup_ >= Startup::Done || hasLog) && file);
    menus_.extrudeAltitude->setEnabled(file);
    // Without a log the choice stays open; with one it depends on whether that log offers the raw
    // altitude.
    menus_.useRawGpsAltitude->setEnabled(!hasLog || shown_.log().useRawGpsAvailable);
    // So does the replay; a log of one point has nothing to play.
    if (busy) replay_->pause();
    // Row 0 is not a point, so two rows mean a single point and three rows are the least that can
    // be played.
    const bool replayable = !busy && shown_.table().rowCount() > 2;
    replay_->setEnabled(replayable);
    menus_.playPause->setEnabled(replayable);
}

// The common way in for the command line, the recent files, the open dialog, a drop and a reload.
// How it ended is told by loadFinished.
void MainWindow::LoadGpxFile(const QString& path) { shown_.load(path); }

void MainWindow::cancelLoad() { shown_.cancel(); }

// Follows two kinds of job: one that reads a log file and one that only builds charts. Both hand
// over their charts at Adopting, but only the first goes on to finishLoad and reports
// loadFinished; a chart job that fails or is cancelled just ends the progress display.
void MainWindow::loadStateChanged(LoadJob::State state) {
    using State = LoadJob::State;
    const bool readsFile = shown_.job().readsFile();
    updateActions();
    switch (state) {
        case State::Reading:
            progress_->showRead();
            setWindowTitle(Title() + ": " + shown_.job().fileName());
            break;
        case State::BuildingCharts:
            progress_->showCharts();
            break;
        case State::Adopting:
            takeCharts();
            if (readsFile) finishLoad();
            break;
        case State::Done:
            if (readsFile) emit loadFinished(true);
            break;
        case State::Failed:
        case State::Cancelled:
            if (readsFile)
                endFailedLoad(state);
            else
                progress_->end();
            break;
        case State::Idle:
            break;
    }
}

// The plain title without a log; with one, the title, a colon, the path and the firmware in angle
// brackets.
QString MainWindow::logTitle() const {
    if (!shown_.hasLog()) return Title();
    return Title() + ": " + shown_.path() + "  <" +
           QString::fromStdString(shown_.log().load.firmware) + ">";
}

// The window stays as it was before the load: table, title, selection, lists, charts.
void MainWindow::endFailedLoad(LoadJob::State state) {
    progress_->end();
    setWindowTitle(logTitle());
    if (state == LoadJob::State::Failed) {
        const ShownLog::Failure& failure = shown_.failure();
        // Only a file that was not found leaves the recent list; one that failed for another
        // reason stays there to be tried again. A cancelled load gets neither this nor a message.
        if (failure.notFound) recent_->remove(failure.path);
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                           failure.notFound ? QString::fromLatin1(kNotFoundText) : failure.text);
    }
    emit loadFinished(false);
}

void MainWindow::takeCharts() {
    // The map's track restarts before the charts are rebuilt.
    if (shown_.job().replacesCharts()) mapLink_->beginTrack();
    chartLink_->takeCharts();
    emit chartsBuilt();
    // A load's remaining stages end its progress.
    if (!shown_.job().readsFile()) progress_->end();
}

// Brings the rest of the window to the new log once its charts are in. The warnings and the
// checksum result come last because their dialogs wait for the user, who by then has the new
// title, status and selection behind them.
void MainWindow::finishLoad() {
    progress_->endCancel();
    RefreshMapView();
    const LoadedLog& log = shown_.log();
    info_->showLog(shown_.path(), log);
    progress_->end();
    setWindowTitle(logTitle());
    if (!log.errorLines.empty()) {
        // The selection was reset in logChanged, so the next error from here is the log's first.
        if (menus_.autoJumpToErrorLine->isChecked()) selectNextError();
        raise();
        activateWindow();
    }
    recent_->add(shown_.path());
    status_->setFile(shown_.path());
    // A log without a check passes nullopt, which empties the label instead of leaving the last
    // log's verdict there.
    status_->setVerdict(log.check ? std::optional(log.check->worst()) : std::nullopt);
    // Called directly because without a jump to an error no row has been selected, and the bar
    // must still stop showing the old log's point and cell.
    updateStatus();
    // Points placed by name, a log cut short (the table shows what it kept): say so.
    if (!log.load.warnings.empty()) {
        QStringList lines;
        for (const std::string& line : log.load.warnings) lines << QString::fromStdString(line);
        dialogs_->warning(dialogParent(), QStringLiteral("WARNING"), lines.join(QLatin1Char('\n')));
    }
    reportChecksum();
}

void MainWindow::RefreshMapView() { mapLink_->refresh(); }

// The reset of a load, done only now that the new log is complete.
void MainWindow::logAboutToChange() {
    // The icon told the checksum result of the old log; reportChecksum sets it again if the new
    // one has a verdict.
    menus_.file->menuAction()->setIcon(QIcon());
    // Each file starts unselected, so the jump after the load reaches its first error; the
    // charts built next must not show the old log's row.
    charts_->setSelectedRow(-1);
    // The fault list lets go of the old table before it is replaced; logChanged gives it the new
    // one.
    faults_->model()->setLog(nullptr, {});
}

void MainWindow::logChanged() {
    const LogTable& table = shown_.table();
    // Comes first, so that the selection already has the new table's size when the fault list and
    // the replay bar receive that table.
    selection_.reset(table.rowCount(), table.columnCount());
    faults_->model()->setLog(&table, shown_.faultWalk());
    replay_->setLog(&table);
}

// Marks the failed rows in the model, then shows the verdict as an icon on the File menu: a tick
// for Good, a critical sign after an error message for Bad. None leaves the menu without an icon,
// as logAboutToChange left it.
void MainWindow::reportChecksum() {
    model_->setFailedRows(shown_.log().checksum.failedRows);
    const ShownLog::ChecksumReport report = shown_.checksumReport();
    if (!report.note.isEmpty()) dialogs_->message(dialogParent(), report.note);
    switch (report.verdict) {
        case ChecksumVerdict::Good:
            menus_.file->menuAction()->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
            break;
        case ChecksumVerdict::Bad:
            dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                               QStringLiteral("FILE CHECKSUM ERROR !!!"));
            menus_.file->menuAction()->setIcon(
                style()->standardIcon(QStyle::SP_MessageBoxCritical));
            // The failed rows were handed to the model above; this repaints the visible part of
            // the table.
            table_->viewport()->update();
            break;
        case ChecksumVerdict::None:
            break;
    }
}

// The window's own choices, from fault steps and "Go to", take this way. Their origin is not
// Replay, so they pause a running replay.
void MainWindow::SelectRow(int row, int column) {
    selection_.select(row, column, SelectionOrigin::Window);
}

void MainWindow::updateStatus() {
    const int row = selection_.row();
    // Row 0 is not counted: a table of 3001 rows reads "of 3,000". The max keeps an empty table
    // from giving -1.
    status_->setPosition(row, std::max(0, shown_.table().rowCount() - 1),
                         shown_.faultPosition(row));
    faults_->follow(row, tableLink_->currentColumn());
    status_->setCellText(tableLink_->currentColumnName(), tableLink_->currentText());
}

void MainWindow::selectNextError() { stepToFault(true); }

void MainWindow::selectPreviousError() { stepToFault(false); }

// Looks for the nearest listed fault after or before the selected row and selects its cell. At
// either end the selection stays and a note says so; a log with no faults gives no note at all.
void MainWindow::stepToFault(bool next) {
    const LoadedLog& log = shown_.log();
    const int rows = log.load.table.rowCount();
    if (const auto e = next ? NextErrorLine(log.errorLines, rows, selectedRow())
                            : PrevErrorLine(log.errorLines, rows, selectedRow()))
        SelectRow(e->row, e->column);
    else if (!log.errorLines.empty())
        status_->note(next ? QStringLiteral("No fault after this point")
                           : QStringLiteral("No fault before this point"));
}

void MainWindow::goTo() {
    // Fewer than two rows means there is no point to go to.
    if (loading() || shown_.table().rowCount() < 2) return;
    const auto text = dialogs_->askText(dialogParent(), QStringLiteral("Go to"),
                                        QStringLiteral("Point number or time of day (hh:mm:ss):"));
    // No value means the dialog was cancelled, which is not the same as text that matches no
    // point.
    if (!text) return;
    if (const auto row = FindGoToRow(shown_.table(), text->toStdString()))
        SelectRow(*row, -1);
    else
        status_->note(QStringLiteral("No point \"%1\"").arg(text->trimmed()));
}

void MainWindow::reloadLog() {
    if (shown_.hasLog()) LoadGpxFile(shown_.path());
}

// The folder where file dialogs start: that of the shown log, else that of the first recent file.
// It is empty when there is neither.
QString MainWindow::logFolder() const {
    const QString log = shown_.hasLog() ? shown_.path() : recent_->files().value(0);
    return log.isEmpty() ? QString() : QFileInfo(log).absolutePath();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Judged by the first of the dragged files alone, whatever the case of its suffix, and refused
    // during a load.
    if (!loading() && !urls.isEmpty() && urls.first().isLocalFile() &&
        urls.first().toLocalFile().endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The suffix is not tested again, since Qt delivers a drop only where the drag was accepted.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    LoadGpxFile(urls.first().toLocalFile());
}

void MainWindow::openLog() {
    if (loading()) return;
    // File name filters are case-sensitive here, unlike on the logger's home system.
    const QString path =
        dialogs_->openFileName(dialogParent(), QStringLiteral("*.gpx (*.gpx *.GPX)"), logFolder());
    if (!path.isEmpty()) LoadGpxFile(path);
}

void MainWindow::saveTableAsCsv() {
    // completeBaseName drops just the last suffix: "day.2.gpx" is suggested as "day.2.csv" in the
    // log's folder.
    const QString suggestion =
        shown_.hasLog()
            ? logFolder() + QLatin1Char('/') + QFileInfo(shown_.path()).completeBaseName() + ".csv"
            : QString();
    // The item keeps its old caption; the dialog says what it writes.
    const QString path =
        dialogs_->saveFileName(dialogParent(), suggestion, QStringLiteral("Table as CSV (*.csv)"),
                               QStringLiteral("Save the table as CSV"));
    if (path.isEmpty()) return;
    // An empty string from the writer means success; anything else is the message to show.
    const std::string error = CsvWriter::save(shown_.table(), LocalPath(path));
    if (!error.empty())
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), QString::fromStdString(error));
    else
        status_->note(QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
}

void MainWindow::showFileInfo() {
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void MainWindow::openInEditor() {
    if (!shown_.hasLog()) return;
    // Copied into the callback, so a failure reported later names the file that was asked for,
    // even if another log is shown by then.
    const QString file = shown_.path();
    DesktopIntegration::OpenInTextEditor(file, this, [this, file] {
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                           QStringLiteral("No text editor could be started for ") + file);
    });
}

// Goes through closeEvent, so a running load is cancelled and the settings are stored, just as
// with the window's close button.
void MainWindow::exitProgram() { close(); }

QWidget* MainWindow::dialogParent() {
    // The map is a tool window kept above this one: a dialog that belongs to this window
    // opens under it, one that belongs to the map opens above both.
    if (map_ && map_->isVisible() && !map_->isMinimized()) return map_;
    return this;
}

void MainWindow::createPhotoLog() {
    if (loading()) return;
    QWidget* parent = dialogParent();
    // The map may have been opened or closed since the last time. setParent without flags would
    // turn the dialog into a plain child widget inside its parent, so its own window flags are
    // passed along.
    if (photoLog_->parentWidget() != parent) photoLog_->setParent(parent, photoLog_->windowFlags());
    photoLog_->openOn(shown_.table(), shown_.path(), selectedRow());
}

void MainWindow::setParseData() { model_->setParseData(menus_.parseData->isChecked()); }

// Building charts is a job too: the result arrives through loadStateChanged and takeCharts, not
// when this call returns.
void MainWindow::ReloadCharts() { shown_.buildCharts(ShownLog::DefaultChartFile(), true); }

void MainWindow::LoadDefaultCharts() { LoadChartFile(ShownLog::DefaultChartFile()); }

void MainWindow::LoadChartFile(const QString& path) { shown_.buildCharts(path, false); }

const QStringList& MainWindow::chartFileList() const { return chartLink_->chartFiles(); }

ChartWindow* MainWindow::addUserChart() { return charts_->addUserChart(frameGeometry()); }

void MainWindow::ShowAllCharts() { charts_->showAll(); }

void MainWindow::tileCharts() { charts_->tile(WindowFrame::of(this)); }

void MainWindow::HideAllCharts() { charts_->hideAll(); }

}  // namespace ts
