/*
 * Runs the main window of a flight log viewer: it loads a GPX log, shows it as a table and keeps
 * the charts, map, fault list, replay bar and status line on the same row. A load runs in job_,
 * whose state changes arrive in loadStateChanged(); adopt() replaces log_ when the new log is
 * complete, so a failed or cancelled load leaves the old one shown. Row choices from the views
 * meet in SelectRow(), which sets selectedRow_ and passes the row on. Several views hold pointers
 * into log_, so its contents change between beginTableChange() and endTableChange(). Stored
 * settings are read in runStartup(), after the first show, and are written back on close.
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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "chartdefinition.h"
#include "chartfiles.h"
#include "chartplacement.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "csvwriter.h"
#include "datafiles.h"
#include "desktopintegration.h"
#include "errornavigation.h"
#include "faultlist.h"
#include "fileinfowindow.h"
#include "flightsection.h"
#include "googleearthexport.h"
#include "gototarget.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "mapmarks.h"
#include "mapview.h"
#include "photologdialog.h"
#include "placementcheck.h"
#include "recentfiles.h"
#include "replaybar.h"
#include "trackcolours.h"
#include "trackscopestyle.h"
#include "userdialogs.h"
#include "windowframe.h"

namespace ts {

namespace {

QString Title() { return QString::fromLatin1(MainWindow::kTitle); }

// The file helpers take std::string paths; encodeName() gives the bytes Qt itself uses for file
// names, so names outside ASCII still open.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// An empty result means that the file was not found; runStartup() then keeps the default contents
// of the object it would have filled.
QString FindData(const char* name) { return QString::fromStdString(FindDataFile(name)); }

// The first folder in the order of DataFolders() that has a default chart file wins. The result is
// empty when none has one, which ChartsOf() accepts.
QString DefaultChartPath() {
    for (const std::string& folder : DataFolders())
        if (QString path = QString::fromStdString(DefaultChartFile(folder)); !path.isEmpty())
            return path;
    return {};
}

// Reads the definition file here, before the job starts, so an edited file takes effect with the
// next load or chart command. An empty path gives no definitions but still carries replaceShown.
LoadJob::Charts ChartsOf(const QString& definitionFile, bool replaceShown) {
    LoadJob::Charts charts;
    if (!definitionFile.isEmpty()) {
        std::string leftOut;
        charts.definitions =
            ReadChartDefinitions(IniFile::load(LocalPath(definitionFile)), &leftOut);
        // Definitions that could not be used do not stop the others; their text gets the file name
        // in front, so the note in the status line says where to look.
        if (!leftOut.empty())
            charts.leftOut =
                QFileInfo(definitionFile).fileName() + ": " + QString::fromStdString(leftOut);
    }
    charts.replaceShown = replaceShown;
    return charts;
}

}  // namespace

// The order of the steps matters. buildLayout() makes the table, fault dock and replay bar that
// connectMenus() and connectReplay() use, menus_ must exist before it is connected, and charts_
// before connectChartView(). The job comes last because its state changes reach charts_, map_ and
// status_. Stored settings are not applied here but in runStartup().
MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent),
      settings_(setup.settings ? std::move(setup.settings) : std::make_unique<SettingsStore>()),
      dialogs_(setup.dialogs ? std::move(setup.dialogs) : std::make_unique<UserDialogs>()),
      arguments_(std::move(setup.arguments)) {
    setWindowTitle(Title());
    buildLayout();
    menus_ = MainMenus::build(this);
    // QWidget::setStyle() does not take ownership, and two widgets share this style, so the window
    // owns it as its parent.
    auto* style = new TrackScopeStyle();
    style->setParent(this);
    menuBar()->setStyle(style);
    table_->horizontalHeader()->setStyle(style);
    connectMenus();
    setInitialPlacement();

    info_ = new FileInfoWindow(this);
    connect(info_, &FileInfoWindow::selectRowRequested, this,
            [this](int row) { SelectRow(row, -1); });
    connect(info_->flightSection(), &FlightSection::lastPositionCopied, this,
            [this](const QString& position) {
                status_->note(QStringLiteral("Copied %1").arg(position));
            });
    photoLog_ = new PhotoLogDialog(*settings_, *dialogs_, this);

    charts_ = new ChartWindows(this, *settings_, *dialogs_, menus_.windows);
    // The address stays valid over later loads: adopt() moves a new log into log_, and the table
    // object itself remains where it is.
    charts_->setTable(&log_.load.table);
    // Column -1 asks SelectRow() to keep the column the user is in.
    connect(charts_, &ChartWindows::rowClicked, this, [this](int row) { SelectRow(row, -1); });
    connectChartView();
    connectReplay();

    status_ = std::make_unique<MainStatusBar>(statusBar());
    recent_ = new RecentFiles(menus_.openRecent, *settings_, this);
    connect(recent_, &RecentFiles::openRequested, this, &MainWindow::LoadGpxFile);
    setAcceptDrops(true);

    map_ = new MapView(*settings_, this);
    // The item's tick follows the window, also when it is closed by its own button.
    connect(map_, &MapView::closedByUser, this,
            [this] { menus_.googleMapsView->setChecked(false); });
    connect(map_, &MapView::pointChosen, this, &MainWindow::SelectRow);
    // A change of colouring reads the table already shown, so it needs no new track;
    // RefreshMapView() does the same reading after a load.
    connect(map_, &MapView::colourByChosen, this, [this](const QString& colourBy) {
        map_->setColouring(ReadTrackColouring(log_.load.table, colourBy.toStdString()));
    });
    connect(photoLog_, &PhotoLogDialog::photosPlaced, map_, &MapView::setPhotos);
    connect(map_, &MapView::withoutSandbox, this, [this] {
        status_->note(QStringLiteral("Running as root: the map runs without the browser sandbox."));
    });
    menus_.googleMapsView->setEnabled(true);

    job_ = new LoadJob(this);
    // Passed on unscaled: the bar's range was set to 0 up to LoadJob::kProgressMax in
    // buildLayout().
    connect(job_, &LoadJob::progress, progress_, &QProgressBar::setValue);
    connect(job_, &LoadJob::stateChanged, this, &MainWindow::loadStateChanged);
}

MainWindow::~MainWindow() {
    // closeEvent() has usually saved by now; this covers a window destroyed without being closed.
    // It comes first because saving reads menus_, map_ and settings_.
    if (!settingsSaved_) saveSettings();
    // The job's threads read the shown table and the error code texts; they end first.
    delete job_;
    job_ = nullptr;
    // The chart windows store their placements through settings_, which goes before children.
    delete charts_;
    charts_ = nullptr;
    // Qt still asks the views for data while it takes the window down, after log_ is gone.
    model_->beginTableChange();
    model_->endTableChange(nullptr);
}

// Stacks the progress row, the table and the replay bar, and docks the fault list hidden at the
// right. It runs before menus_ is built, so nothing here may use the menus.
void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The progress bar, and beside it during a load the button that stops it.
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    progress_ = new QProgressBar(central);
    progress_->setFixedHeight(kProgressBarHeight);
    progress_->setRange(0, LoadJob::kProgressMax);
    progress_->setTextVisible(false);
    progress_->hide();
    bar->addWidget(progress_);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), central);
    cancelButton_->setFixedHeight(kProgressBarHeight + 4);
    // Without focus the button cannot take the keyboard away from the table when it is clicked.
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::cancelLoad);
    bar->addWidget(cancelButton_);
    layout->addLayout(bar);
    // Escape stops a load from any window of the program.
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setContext(Qt::ApplicationShortcut);
    // Enabled by showLoadStarted() and off again when the load ends. An application-wide shortcut
    // left on would take Escape away from the other windows.
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, this, &MainWindow::cancelLoad);

    model_ = new LogTableModel(this);
    // The table and the error texts are handed over by address while still empty; later loads and
    // runStartup() change the contents in place.
    model_->endTableChange(&log_.load.table);
    model_->setErrorCodes(&errorCodes_);
    table_ = new LogTableView(model_, central);
    layout->addWidget(table_);
    replay_ = new ReplayBar(central);
    replay_->setEnabled(false);
    layout->addWidget(replay_);
    setCentralWidget(central);

    faults_ = new FaultListDock(this);
    faults_->model()->setErrorCodes(&errorCodes_);
    faults_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                             Qt::BottomDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, faults_);
    faults_->hide();
    connect(faults_, &FaultListDock::entryChosen, this,
            [this](int row, int column) { SelectRow(row, column); });
    connect(table_, &LogTableView::rowNumberClicked, this, [this](int row) { SelectRow(row, -1); });
    connect(table_, &LogTableView::currentCellChanged, this, &MainWindow::currentCellMoved);
}

// Puts the stored choices into the menu and the charts first and connects afterwards, so that
// ticking the zoom item does not write the settings straight back.
void MainWindow::connectChartView() {
    chartView_ = settings_->loadChartView();
    const std::pair<QAction*, XAxisMode> modes[] = {{menus_.xAxisPoint, XAxisMode::Point},
                                                    {menus_.xAxisFlight, XAxisMode::FlightTime},
                                                    {menus_.xAxisClock, XAxisMode::TimeOfDay}};
    for (const auto& [action, mode] : modes) {
        action->setChecked(mode == chartView_.xAxis);
        // The loop variable is a structured binding into a local array; the init-capture copies
        // the mode, so the handler does not refer to the array after this method returns.
        connect(action, &QAction::triggered, this, [this, m = mode] { setXAxisMode(m); });
    }
    menus_.linkZoom->setChecked(chartView_.linkZoom);
    charts_->setLinkZoom(chartView_.linkZoom);
    connect(menus_.linkZoom, &QAction::toggled, this, [this](bool on) {
        chartView_.linkZoom = on;
        charts_->setLinkZoom(on);
        settings_->saveChartView(chartView_);
        settings_->sync();
    });
}

// The choice is stored at once, unlike the menu ticks that wait for saveSettings(), and then
// applied to the charts already open.
void MainWindow::setXAxisMode(XAxisMode mode) {
    chartView_.xAxis = mode;
    settings_->saveChartView(chartView_);
    settings_->sync();
    applyXAxis();
}

// Gives the charts the times that belong to the shown table. Called when the mode changes and by
// adopt() for a new log. Point mode needs no times, so they stay null; for the other modes a null
// result means that the log has no readable times, and the user is told.
void MainWindow::applyXAxis() {
    std::shared_ptr<const RowTimes> times;
    if (chartView_.xAxis != XAxisMode::Point) times = RowTimes::FromTable(log_.load.table);
    charts_->setXAxis(chartView_.xAxis, times);
    // Row 0 is not a point, so more than one row means that at least one point is there. An empty
    // table gets no note.
    if (chartView_.xAxis != XAxisMode::Point && !times && log_.load.table.rowCount() > 1)
        status_->note(
            QStringLiteral("No readable times in this log: the charts show point numbers"));
}

// Links the bar in both directions. rowDue comes from playing and goes through selectReplayRow(),
// rowChosen comes from the user and goes to SelectRow(), which pauses the replay. rowSelected goes
// back to the bar, so it follows a row chosen in the table, a chart or the map.
void MainWindow::connectReplay() {
    // Set before speedChanged is connected, so restoring the speed does not save it again.
    replay_->setSpeed(settings_->loadReplay().speed);
    connect(replay_, &ReplayBar::speedChanged, this, [this](int speed) {
        settings_->saveReplay({speed});
        settings_->sync();
    });
    connect(replay_, &ReplayBar::rowDue, this, &MainWindow::selectReplayRow);
    connect(replay_, &ReplayBar::rowChosen, this, [this](int row) { SelectRow(row, -1); });
    connect(this, &MainWindow::rowSelected, replay_, &ReplayBar::showRow);
    connect(menus_.playPause, &QAction::triggered, replay_, &ReplayBar::togglePlay);
}

// The flag tells SelectRow() that the row comes from the running replay. Without it SelectRow()
// would pause the bar, and playing would stop at its first step.
void MainWindow::selectReplayRow(int row) {
    replayStepping_ = true;
    SelectRow(row, -1);
    replayStepping_ = false;
}

void MainWindow::connectMenus() {
    connect(menus_.openGpx, &QAction::triggered, this, &MainWindow::openLog);
    connect(menus_.saveCsv, &QAction::triggered, this, &MainWindow::saveTableAsCsv);
    connect(menus_.showGpxInfo, &QAction::triggered, this, &MainWindow::showFileInfo);
    connect(menus_.openInEditor, &QAction::triggered, this, &MainWindow::openInEditor);
    connect(menus_.createPhotoLog, &QAction::triggered, this, &MainWindow::createPhotoLog);
    connect(menus_.exit, &QAction::triggered, this, &MainWindow::exitProgram);
    // Connected to toggled, which setChecked() also emits, so the stored tick set by
    // applySettings() reaches the model. The triggered signal would report the user's own clicks
    // but not that call.
    connect(menus_.parseData, &QAction::toggled, this, &MainWindow::setParseData);
    connect(menus_.prev, &QAction::triggered, this, &MainWindow::selectPreviousError);
    connect(menus_.next, &QAction::triggered, this, &MainWindow::selectNextError);
    connect(menus_.addUserChart, &QAction::triggered, this, &MainWindow::addUserChart);
    connect(menus_.goTo, &QAction::triggered, this, &MainWindow::goTo);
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
    connect(menus_.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(menus_.openInGoogleEarth, &QAction::triggered, this, &MainWindow::openInGoogleEarth);
    // Connected to triggered on purpose: ticking the item from applySettings() or unticking it
    // when the map is closed must not run the handler. A map ticked by the stored settings gets
    // its track from finishLoad().
    connect(menus_.googleMapsView, &QAction::triggered, this, &MainWindow::toggleMapView);
}

// Top left, full width, down to the charts' first row; maximized when there is more than one
// screen.
void MainWindow::setInitialPlacement() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen to measure, the window keeps the geometry Qt gives it.
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame is placed before the window is maximized, so there is a normal geometry to go back
    // to. applySettings() may replace both with the stored placement.
    WindowFrame::place(this, ToQRect(FirstMainWindowPlacement(ToScreenRect(area))));
    if (QGuiApplication::screens().size() >= 2) setWindowState(windowState() | Qt::WindowMaximized);
}

// Show events come again when the window is hidden and shown; startupScheduled_ lets the startup
// run once.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startupScheduled_) return;
    startupScheduled_ = true;
    // After the window is on screen, so the open dialog and the load have a window to belong to.
    QTimer::singleShot(0, this, &MainWindow::runStartup);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // charts_ is tested because setInitialPlacement() can change the window state from the
    // constructor, before the chart windows exist.
    if (event->type() != QEvent::WindowStateChange || isMinimized() || !charts_) return;
    // The window manager minimizes the charts with their owner; they come back with it.
    if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)
        charts_->ownerRestored();
}

// Collects what a load depends on before starting the first one: the error code texts, the
// checksum switch and seed, and the stored settings. Then it loads the log named by the first
// argument or, without one, shows the open dialog.
void MainWindow::runStartup() {
    if (!settings_->fileProblem().isEmpty())
        dialogs_->warning(dialogParent(), QStringLiteral("WARNING"), settings_->fileProblem());
    // The decimal comma is built into the number helpers; nothing to switch here.
    googleEarthCommand_ = DesktopIntegration::FindGoogleEarthCommand();
    menus_.openInGoogleEarth->setEnabled(true);
    menus_.extrudeAltitude->setEnabled(true);

    const QString errorCodes = FindData("errorcodes.txt");
    // Assigning keeps the address of errorCodes_, which the table model and the fault list
    // received in buildLayout().
    if (!errorCodes.isEmpty()) errorCodes_ = ErrorCodeTexts::load(LocalPath(errorCodes));

    // Switch and seed are read once here and go into the options of each load in LoadGpxFile().
    checksumSwitch_ = DesktopIntegration::ChecksumMarkerExists();
    checksumSeed_ = settings_->checksumSeed();

    // Must come after connectMenus(), since the parse tick reaches the model through its toggled
    // signal.
    applySettings(settings_->loadMainWindow());

    const QString hints = FindData("headerhint.txt");
    if (!hints.isEmpty()) headerHints_ = HeaderHints::load(LocalPath(hints));
    table_->setHeaderHints(&headerHints_);

    BuildChartFileList();
    // Set before the first load or the open dialog, so that a program closed from here on stores
    // its settings; until then saveSettings() does nothing.
    startupDone_ = true;

    // value(0) gives an empty string when there are no arguments, which leads to the open dialog.
    const QString first = arguments_.value(0);
    if (first.contains(QLatin1String(".gpx")) || first.contains(QLatin1String(".GPX")))
        LoadGpxFile(first);
    else
        openLog();
    emit startupFinished();
}

// Restores the menu ticks and then the window. A missing placement, or one that does not fit the
// screens now available, for example after a monitor was unplugged, leaves the window as
// setInitialPlacement() put it.
void MainWindow::applySettings(const MainWindowSettings& s) {
    menus_.parseData->setChecked(s.parseData);
    menus_.autoJumpToErrorLine->setChecked(s.autoJumpToErrorLine);
    menus_.extrudeAltitude->setChecked(s.extrudeAltitude);
    menus_.useRawGpsAltitude->setChecked(s.useRawGpsAltitude);
    menus_.googleMapsView->setChecked(s.googleMapsView);
    if (!s.placement || !PlacementFits(s.placement->geometry, AvailableScreenAreas())) return;
    // Leaves the maximized state first, so that the stored geometry is applied to the normal
    // window; maximizing again afterwards keeps it as the size to return to.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    WindowFrame::place(this, s.placement->geometry);
    if (s.placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// The counterpart of applySettings(): a field added here needs its line there as well, or it is
// stored but not restored. The geometry is taken with WindowFrame::of() to match
// WindowFrame::place().
MainWindowSettings MainWindow::currentSettings() const {
    MainWindowSettings s;
    s.parseData = menus_.parseData->isChecked();
    s.autoJumpToErrorLine = menus_.autoJumpToErrorLine->isChecked();
    s.extrudeAltitude = menus_.extrudeAltitude->isChecked();
    s.useRawGpsAltitude = menus_.useRawGpsAltitude->isChecked();
    s.googleMapsView = menus_.googleMapsView->isChecked();
    WindowPlacement p;
    p.maximized = isMaximized();
    p.geometry = WindowFrame::of(this);
    s.placement = p;
    return s;
}

void MainWindow::saveSettings() {
    // Before the stored settings were read, saving would only overwrite them with defaults.
    if (!startupDone_) return;
    settings_->saveMainWindow(currentSettings());
    map_->saveSettings();
    settings_->sync();
    // Keeps the destructor from saving a second time. It stays false when the startup had not
    // finished, and the destructor's call then returns early too.
    settingsSaved_ = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The program ends now, not when the load would have.
    cancelLoad();
    saveSettings();
    if (charts_) charts_->storeForExit();
    QMainWindow::closeEvent(event);
}

// Switches off what would start a second job or read a table about to change. It can be called
// twice with the same value, as happens when a load goes from reading to building charts. The call
// with false has to come after adopt(), because it looks at currentFile_ and the new row count.
void MainWindow::setLoadRunning(bool running) {
    menus_.openGpx->setEnabled(!running);
    menus_.openRecent->menuAction()->setEnabled(!running);
    // Reload also needs a log: after a first load that failed, currentFile_ is empty and the item
    // stays off.
    menus_.reload->setEnabled(!running && !currentFile_.isEmpty());
    menus_.selectChartFiles->setEnabled(!running);
    menus_.addUserChart->setEnabled(!running);
    // Saving during a load would race the table that the load hands over.
    menus_.saveCsv->setEnabled(!running);
    // A photo run reads the table that the load is about to replace.
    menus_.createPhotoLog->setEnabled(!running);
    // So does the replay; a log of one point has nothing to play.
    if (running) replay_->pause();
    // Row 0 is not a point: 2 rows mean one point and no replay, 3 rows mean two points and a
    // replay.
    const bool replayable = !running && log_.load.table.rowCount() > 2;
    replay_->setEnabled(replayable);
    menus_.playPause->setEnabled(replayable);
}

// The way into a log load for the menu, recent files, drops, reload and startup. A request during
// a running job is dropped, not queued. The options point at errorCodes_, which has to outlive the
// job, and the statistics of the shown log go along into the new load. The default charts replace
// those on screen.
void MainWindow::LoadGpxFile(const QString& path) {
    if (loading()) return;
    PipelineOptions options;
    options.checksum = {checksumSwitch_, checksumSeed_};
    options.errorCodes = &errorCodes_;
    options.summary = true;
    job_->start(path, options, log_.statistics, ChartsOf(DefaultChartPath(), true));
}

// Also called by closeEvent() when no load is running. The window is put back later, when the job
// reports Cancelled.
void MainWindow::cancelLoad() { job_->cancel(); }

// Follows the job from start to end. readsFile() tells a log load from a build of charts alone:
// the latter works on the table already shown, so it must not touch the title, the cursor or log_,
// and it does not emit loadFinished.
void MainWindow::loadStateChanged(LoadJob::State state) {
    using State = LoadJob::State;
    switch (state) {
        case State::Reading:
            showLoadStarted();
            break;
        case State::BuildingCharts:
            // A build of charts alone has no file to read, so the bar and the menus are set here
            // as well; for a log load this repeats what showLoadStarted() did.
            progress_->show();
            setLoadRunning(true);
            break;
        case State::Adopting:
            // The order counts: adopt() puts the new table in place, takeCharts() then shows its
            // charts and unlocks the menus by the new log, and finishLoad() may jump to a fault,
            // which selects the row in those charts.
            if (job_->readsFile()) adopt(std::move(*job_->takeLog()));
            takeCharts();
            if (job_->readsFile()) finishLoad();
            break;
        case State::Done:
            if (job_->readsFile()) emit loadFinished(true);
            break;
        case State::Failed:
        case State::Cancelled:
            if (job_->readsFile())
                endFailedLoad(state);
            else
                endChartBuild();
            break;
        case State::Idle:
            break;
    }
}

// Pushes one override cursor, which finishLoad() or endFailedLoad() must take off again exactly
// once, or the wait cursor stays. The title names the file being read, while currentFile_ still
// names the log shown.
void MainWindow::showLoadStarted() {
    progress_->show();
    cancelButton_->show();
    cancelKey_->setEnabled(true);
    setWindowTitle(Title() + ": " + job_->fileName());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setLoadRunning(true);
}

// Built from currentFile_ and log_, which a load changes in adopt(), so after a failed load it
// gives back the title of the log still shown. Before the first log it is the program title alone.
QString MainWindow::logTitle() const {
    if (currentFile_.isEmpty()) return Title();
    return Title() + ": " + currentFile_ + "  <" + QString::fromStdString(log_.load.firmware) + ">";
}

void MainWindow::takeMissingFilePath() {
    dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), QString::fromLatin1(kNotFoundText));
    // With a log shown the file name and menus stay its own; the first load has none.
    if (!currentFile_.isEmpty()) return;
    menus_.openInEditor->setEnabled(false);
    menus_.openInGoogleEarth->setEnabled(false);
    menus_.extrudeAltitude->setEnabled(false);
}

// The window stays as it was before the load: table, title, selection, lists, charts.
void MainWindow::endFailedLoad(LoadJob::State state) {
    setLoadRunning(false);
    cancelKey_->setEnabled(false);
    cancelButton_->hide();
    progress_->hide();
    // Restored before the messages below, so that they do not open under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    setWindowTitle(logTitle());
    // A cancelled load ends without a message, since the user asked for it.
    if (state == LoadJob::State::Failed) {
        // The job may have failed without producing a log, hence the null test and the general
        // text. A file that was not found is also taken off the recent list.
        const LoadedLog* loaded = job_->log();
        if (loaded && loaded->load.status == LoadStatus::NotFound) {
            recent_->remove(job_->fileName());
            takeMissingFilePath();
        } else {
            const std::string error = loaded ? loaded->load.error : std::string("load failed");
            dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                               QString::fromStdString(error));
        }
    }
    emit loadFinished(false);
}

// Reached by log loads and by builds of charts alone. When the job replaces the charts, the old
// windows go first; otherwise the new ones join those on screen. The old charts last until this
// point, so a job that fails earlier has not closed them.
void MainWindow::takeCharts() {
    if (job_->replacesCharts()) {
        // The menu's entries point at the windows that go now.
        menus_.rebuildWindowsMenu(
            this, [this] { ShowAllCharts(); }, [this] { HideAllCharts(); },
            [this] { tileCharts(); });
        beginMapTrack();  // the map's track restarts before the charts are rebuilt
        charts_->destroyAll();
    }
    charts_->addCharts(job_->takeCharts());
    if (!job_->chartsLeftOut().isEmpty()) status_->note(job_->chartsLeftOut());
    setLoadRunning(false);
    emit chartsBuilt();
    // A load's remaining stages end its progress.
    if (!job_->readsFile()) progress_->hide();
}

// Ends a failed or cancelled build of charts alone. The charts on screen are untouched, because
// takeCharts() did not run.
void MainWindow::endChartBuild() {
    setLoadRunning(false);
    progress_->hide();
}

// Runs after adopt() and takeCharts(), so log_, currentFile_ and the charts are those of the new
// file. The views are filled first, and the wait cursor comes off before the jump and the warning
// and checksum messages.
void MainWindow::finishLoad() {
    cancelKey_->setEnabled(false);
    cancelButton_->hide();
    RefreshMapView();
    info_->setStatistics(log_.statistics);
    info_->setFirmware(QString::fromStdString(log_.load.firmware));
    info_->setInformation(log_.load.information);
    // The summary is optional; a log without one is passed on as a null pointer.
    info_->setFlight(currentFile_, log_.summary ? &*log_.summary : nullptr, log_.load.table,
                     log_.errorCount);

    QGuiApplication::restoreOverrideCursor();
    progress_->hide();
    menus_.openInEditor->setEnabled(true);
    menus_.openInGoogleEarth->setEnabled(true);
    menus_.extrudeAltitude->setEnabled(true);
    setWindowTitle(logTitle());
    if (!log_.errorLines.empty()) {
        // adopt() has set selectedRow_ to -1, so the search starts before the first point. Without
        // the automatic jump the window still comes to the front, over the charts just opened.
        if (menus_.autoJumpToErrorLine->isChecked()) selectNextError();
        raise();
        activateWindow();
    }
    // Added after success, so a file that could not be loaded does not enter the list here.
    recent_->add(currentFile_);
    status_->setFile(currentFile_);
    // Needed even after the jump was skipped: with no fault selected, nothing else has refreshed
    // the position and the point count.
    updateStatus();
    // Points placed by name, a log cut short (the table shows what it kept): say so.
    if (!log_.load.warnings.empty()) {
        QStringList lines;
        for (const std::string& line : log_.load.warnings) lines << QString::fromStdString(line);
        dialogs_->warning(dialogParent(), QStringLiteral("WARNING"), lines.join(QLatin1Char('\n')));
    }
    reportChecksum();
}

// The reset of a load, done only now that the new log is complete.
void MainWindow::adopt(LoadedLog&& loaded) {
    // Takes away the checksum icon of the previous log; reportChecksum() sets the one for this log
    // at the end of the load.
    menus_.file->menuAction()->setIcon(QIcon());
    // Each file starts unselected, so the jump after the load reaches its first error.
    selectedRow_ = -1;
    model_->setSelectedRow(-1);
    charts_->setSelectedRow(-1);  // the charts built next must not show the old log's row
    // Until endTableChange() the model must not read rows, since the move below replaces them
    // under it. The fault list is given a null log for the same reason and gets the new table and
    // error lines together.
    model_->beginTableChange();
    faults_->model()->setLog(nullptr, {});
    log_ = std::move(loaded);
    model_->endTableChange(&log_.load.table);
    faults_->model()->setLog(&log_.load.table, log_.errorLines);
    // Comes after the move, because the times are read from log_, and before takeCharts() adds the
    // charts that use them.
    applyXAxis();
    replay_->setLog(&log_.load.table);
    currentFile_ = job_->fileName();
    map_->setPhotos({});  // they belong to the log they were placed on
    menus_.useRawGpsAltitude->setEnabled(log_.useRawGpsAvailable);
}

// Shows the result of the checksum test that came with the log. The failed rows are set whatever
// the verdict, so marks of the previous log do not stay. An error text is shown separately from
// the verdict; with None the File menu keeps no icon.
void MainWindow::reportChecksum() {
    model_->setFailedRows(log_.checksum.failedRows);
    if (!log_.checksum.error.empty())
        dialogs_->message(dialogParent(), QString::fromStdString(log_.checksum.error));
    switch (log_.checksum.verdict) {
        case ChecksumVerdict::Good:
            menus_.file->menuAction()->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
            break;
        case ChecksumVerdict::Bad:
            dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                               QStringLiteral("FILE CHECKSUM ERROR !!!"));
            menus_.file->menuAction()->setIcon(
                style()->standardIcon(QStyle::SP_MessageBoxCritical));
            table_->viewport()->update();
            break;
        case ChecksumVerdict::None:
            break;
    }
}

// The common way to select a point. Rows count from 1, since row 0 is not a point, and column -1
// keeps the current column. It stores the row, moves the table's current cell, marks the charts,
// refreshes the status and announces the row.
void MainWindow::SelectRow(int row, int column) {
    // A selection made by the user stops a running replay, which would otherwise move the row away
    // again; steps of the replay itself are exempt.
    if (!replayStepping_) replay_->pause();
    if (menus_.googleMapsView->isChecked()) ShowMarkerAt(row);
    const LogTable& table = log_.load.table;
    if (row >= table.rowCount()) return;
    // Rows before the first point (a chart click left of the track) select nothing.
    if (row < 1) return;
    // The current cell gives a model column, which tableColumn() turns back into a table column;
    // without a current cell the first one, 1, is taken.
    if (column == -1) {
        const QModelIndex current = table_->currentIndex();
        column = current.isValid() ? LogTableModel::tableColumn(current.column()) : 1;
    }
    // Keeps the column within 1 and the last column: with 12 columns, 15 becomes 11. The inner max
    // keeps the upper bound at 1 for a table of one column, as std::clamp() needs a bound not
    // below the lower one.
    column = std::clamp(column, 1, std::max(1, table.columnCount() - 1));

    selectedRow_ = row;
    model_->setSelectedRow(row);
    // The model does not show table column 0, so its columns are one lower: table column 5 is
    // model column 4. modelRow() does the matching step for the row.
    const QModelIndex target = model_->index(model_->modelRow(row), column - 1);
    // setCurrentIndex() makes the table report a cell change; the flag tells currentCellMoved()
    // that the move came from here, so it refreshes the status and does not select again.
    movingCurrentCell_ = true;
    table_->setCurrentIndex(target);
    movingCurrentCell_ = false;
    table_->scrollTo(target);
    charts_->setSelectedRow(row);
    updateStatus();
    emit rowSelected(row);
}

void MainWindow::beginMapTrack() {
    if (menus_.googleMapsView->isChecked()) map_->BeginTrack();
}

// Does nothing while the map item is unticked, so a map opened later is filled by toggleMapView().
// Colours and marks follow once the track was accepted; on an error they are not set.
void MainWindow::RefreshMapView() {
    if (!menus_.googleMapsView->isChecked()) return;
    const LogTable& table = log_.load.table;
    const QString error = map_->RefreshTrack(table);
    if (!error.isEmpty()) {
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), currentFile_ + ": " + error);
        return;
    }
    map_->setColourColumns(NumericColumns(table));
    map_->setColouring(ReadTrackColouring(table, map_->colourBy().toStdString()));
    map_->setMarks(ReadMapMarks(table, log_.errorLines, &errorCodes_,
                                log_.summary ? &*log_.summary : nullptr));
}

void MainWindow::ShowMarkerAt(int row) { map_->ShowMarkerAt(row); }

// Qt has already changed the tick when triggered arrives, so isChecked() is the state the user
// wants now.
void MainWindow::toggleMapView() {
    if (menus_.googleMapsView->isChecked()) {
        RefreshMapView();
        // A map opened later shows the point the user is on, not the first one.
        if (selectedRow_ >= 1) ShowMarkerAt(selectedRow_);
    } else {
        map_->hide();
    }
}

void MainWindow::openInGoogleEarth() {
    TrackKmlOptions options;
    options.extrude = menus_.extrudeAltitude->isChecked();
    // The tick is kept while a log without raw GPS altitude has the item disabled, so both states
    // are tested: a disabled item counts as off.
    options.rawGpsAltitude =
        menus_.useRawGpsAltitude->isChecked() && menus_.useRawGpsAltitude->isEnabled();
    options.iconHref = settings_->kmlIconAddress().toStdString();
    const TrackKmlPath kml = PrivateTrackKmlPath();
    // Without a path to write to, the export is not tried; either error ends in the same message.
    const QString error =
        kml.error.empty()
            ? GoogleEarthExport::open(log_.load.table, currentFile_, options, googleEarthCommand_,
                                      QFile::decodeName(kml.path.c_str()))
            : QString::fromStdString(kml.error);
    if (!error.isEmpty()) dialogs_->critical(dialogParent(), QStringLiteral("ERROR"), error);
}

// Searches from selectedRow_, which is -1 right after a load, so the first fault is found then.
// The search does not wrap round: past the last fault a note is shown, and a log without faults
// gives no reaction.
void MainWindow::selectNextError() {
    if (const auto e = NextErrorLine(log_.errorLines, log_.load.table.rowCount(), selectedRow_))
        SelectRow(e->row, e->column);
    else if (!log_.errorLines.empty())
        status_->note(QStringLiteral("No fault after this point"));
}

void MainWindow::selectPreviousError() {
    if (const auto e = PrevErrorLine(log_.errorLines, log_.load.table.rowCount(), selectedRow_))
        SelectRow(e->row, e->column);
    else if (!log_.errorLines.empty())
        status_->note(QStringLiteral("No fault before this point"));
}

void MainWindow::currentCellMoved(int row, int column) {
    // Keys and value clicks move the current cell; the selected row follows them.
    if (!movingCurrentCell_ && row != selectedRow_) {
        SelectRow(row, column);
        return;
    }
    // Reached for a move within the selected row, or one made by SelectRow(): the cell text and
    // the fault list may still need the new column.
    updateStatus();
}

// Refreshes the status line and the fault list from selectedRow_ and the current cell. The fault
// number is the place in walk order, counted from 1: with faults in rows 4, 9, 9 and 20, row 9
// gives 2 of 4, since the first match counts. A row without a fault leaves it unset.
void MainWindow::updateStatus() {
    const LogTable& table = log_.load.table;
    std::optional<std::pair<int, int>> fault;
    if (selectedRow_ >= 1) {
        const std::vector<ErrorLine> walk = log_.errorLines.walkOrder();
        const auto it = std::find_if(walk.begin(), walk.end(),
                                     [this](const ErrorLine& e) { return e.row == selectedRow_; });
        if (it != walk.end())
            fault = std::make_pair(static_cast<int>(it - walk.begin()) + 1,
                                   static_cast<int>(walk.size()));
    }
    // Row 0 is not counted as a point, so 101 rows make 100 points; the max keeps a table without
    // rows at 0 instead of -1.
    status_->setPosition(selectedRow_, std::max(0, table.rowCount() - 1), fault);
    const QModelIndex current = table_->currentIndex();
    faults_->follow(selectedRow_,
                    current.isValid() ? LogTableModel::tableColumn(current.column()) : -1);
    status_->setCellText(current.isValid() ? model_->data(current).toString() : QString());
}

void MainWindow::goTo() {
    // With fewer than two rows there is no point to go to, so the question is not asked.
    if (loading() || log_.load.table.rowCount() < 2) return;
    const auto text = dialogs_->askText(dialogParent(), QStringLiteral("Go to"),
                                        QStringLiteral("Point number or time of day (hh:mm:ss):"));
    // No text means that the dialog was cancelled, which is not reported as a point that was not
    // found.
    if (!text) return;
    if (const auto row = FindGoToRow(log_.load.table, text->toStdString()))
        SelectRow(*row, -1);
    else
        status_->note(QStringLiteral("No point \"%1\"").arg(text->trimmed()));
}

// Goes the full way of a load, so the default charts are read again and replace those on screen.
void MainWindow::reloadLog() {
    if (!currentFile_.isEmpty()) LoadGpxFile(currentFile_);
}

// The folder in which the open dialog starts and the CSV name is suggested; empty before the first
// log.
QString MainWindow::logFolder() const {
    return currentFile_.isEmpty() ? QString() : QFileInfo(currentFile_).absolutePath();
}

// Looks at the first dropped item alone and does not accept the drag during a load. Without
// acceptance here Qt does not deliver the drop.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!loading() && !urls.isEmpty() && urls.first().isLocalFile() &&
        urls.first().toLocalFile().endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive))
        event->acceptProposedAction();
}

// The file type was tested in dragEnterEvent(). A load that began in the meantime is caught by
// LoadGpxFile(), which then ignores the path.
void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    LoadGpxFile(urls.first().toLocalFile());
}

// QT_VERSION_STR is the Qt version the program was compiled with, qVersion() the library running
// now; with a shared Qt the two can differ.
void MainWindow::showAbout() {
    dialogs_->about(
        this, QStringLiteral("About TrackScope2"),
        QStringLiteral("<h3>TrackScope2 %1</h3>"
                       "<p>Viewer and analyser for multicopter flight logs (GPX).</p>"
                       "<p>Built with Qt %2 (running on Qt %3).</p>"
                       "<p>Libraries and their licences:<br>"
                       "Qt 6 &mdash; LGPL 3<br>"
                       "QCustomPlot 2.1 &mdash; GPL 3<br>"
                       "pugixml &mdash; MIT<br>"
                       "Leaflet &mdash; BSD 2-clause<br>"
                       "Exiv2 &mdash; GPL 2 or later</p>"
                       "<p>Because of QCustomPlot and Exiv2 the program as a whole is distributed "
                       "under the GPL 3.</p>")
            .arg(QStringLiteral(TS_VERSION), QStringLiteral(QT_VERSION_STR),
                 QString::fromLatin1(qVersion())));
}

// Also the end of runStartup() when no log was given. Cancelling the dialog returns an empty path
// and leaves the window as it is.
void MainWindow::openLog() {
    if (loading()) return;
    // File name filters are case-sensitive here, unlike on the logger's home system.
    const QString path =
        dialogs_->openFileName(dialogParent(), QStringLiteral("*.gpx (*.gpx *.GPX)"), logFolder());
    if (!path.isEmpty()) LoadGpxFile(path);
}

void MainWindow::saveTableAsCsv() {
    // completeBaseName() removes the last suffix alone: /logs/a.b.gpx suggests /logs/a.b.csv.
    // Before the first log there is no suggestion.
    const QString suggestion =
        currentFile_.isEmpty()
            ? QString()
            : logFolder() + QLatin1Char('/') + QFileInfo(currentFile_).completeBaseName() + ".csv";
    const QString path = dialogs_->saveFileName(dialogParent(), suggestion);
    if (path.isEmpty()) return;
    const std::string error = CsvWriter::save(log_.load.table, LocalPath(path));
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
    if (currentFile_.isEmpty()) return;
    // Copied for the callback, so that its message names the file the editor was asked to open
    // even if another log has been loaded by then.
    const QString file = currentFile_;
    DesktopIntegration::OpenInTextEditor(file, this, [this, file] {
        dialogs_->critical(dialogParent(), QStringLiteral("ERROR"),
                           QStringLiteral("No text editor could be started for ") + file);
    });
}

// Goes through close(), so that closeEvent() stops a load and stores the settings.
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
    // The flags are passed along because setParent() without them would clear the window flag and
    // embed the dialog in its parent. It moves when the map was opened or closed since the last
    // use.
    if (photoLog_->parentWidget() != parent) photoLog_->setParent(parent, photoLog_->windowFlags());
    photoLog_->openOn(log_.load.table, currentFile_, selectedRow_);
}

void MainWindow::setParseData() { model_->setParseData(menus_.parseData->isChecked()); }

// Called once, from runStartup(); another call would append the files again. chartFiles_ also
// keeps the files that are not offered in the menu, so the index of an item need not match its
// place there.
void MainWindow::BuildChartFileList() {
    for (const std::string& folder : DataFolders())
        for (const std::string& path : ListChartFiles(folder)) {
            const int index = static_cast<int>(chartFiles_.size());
            chartFiles_.push_back(QString::fromStdString(path));
            if (!OfferedInChartMenu(path)) continue;
            // A single & in a menu text marks a shortcut letter and would vanish from the file
            // name; doubled, it is shown.
            QAction* item = menus_.selectChartFiles->addAction(
                QFileInfo(chartFiles_.back()).fileName().replace("&", "&&"));
            // The handler keeps the index, not a reference to the path, since later push_back()
            // calls may move the entries.
            connect(item, &QAction::triggered, this,
                    [this, index] { LoadChartFile(chartFiles_.at(index)); });
        }
    // With no file offered the whole submenu is hidden.
    menus_.selectChartFiles->menuAction()->setVisible(!menus_.selectChartFiles->isEmpty());
}

// Replaces the charts on screen with the default ones, while LoadDefaultCharts() adds the default
// ones to them.
void MainWindow::ReloadCharts() { startCharts(DefaultChartPath(), true); }

void MainWindow::LoadDefaultCharts() { LoadChartFile(DefaultChartPath()); }

void MainWindow::LoadChartFile(const QString& path) { startCharts(path, false); }

// Builds charts for the log already shown. The job reads log_ through this pointer, so the table
// must not change until it ends; LoadGpxFile() refuses to start while a job runs.
void MainWindow::startCharts(const QString& definitionFile, bool replaceShown) {
    if (loading()) return;
    job_->startCharts(&log_.load.table, ChartsOf(definitionFile, replaceShown));
}

ChartWindow* MainWindow::addUserChart() { return charts_->addUserChart(frameGeometry()); }

void MainWindow::ShowAllCharts() { charts_->showAll(); }

void MainWindow::tileCharts() { charts_->tile(WindowFrame::of(this)); }

void MainWindow::HideAllCharts() { charts_->hideAll(); }

}  // namespace ts
