#include "chartwindows.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "chartplacement.h"
#include "chartwindow.h"
#include "placementcheck.h"
#include "settingsstore.h"
#include "windowframe.h"

namespace ts {
namespace {

constexpr const char* kWindowProperty = "chartWindow";
constexpr int kUserChartWidth = 500, kUserChartHeight = 400;

std::vector<ScreenRect> Screens() {
    std::vector<ScreenRect> screens;
    for (const QRect& area : AvailableScreenAreas()) screens.push_back(ToScreenRect(area));
    return screens;
}

ChartWindow* WindowOf(const QAction* action) {
    return qobject_cast<ChartWindow*>(action->property(kWindowProperty).value<QObject*>());
}

}  // namespace

ChartWindows::ChartWindows(QWidget* owner, SettingsStore& settings, UserDialogs& dialogs,
                           QMenu* windowsMenu)
    : QObject(owner),
      owner_(owner),
      settings_(settings),
      dialogs_(dialogs),
      windowsMenu_(windowsMenu) {}

ChartWindows::~ChartWindows() { destroyAll(); }

ChartWindow* ChartWindows::createWindow() {
    auto* window = new ChartWindow(owner_, &dialogs_);
    connect(window, &ChartWindow::rowClicked, this, &ChartWindows::rowClicked);
    connect(window, &ChartWindow::xRangeChosen, this,
            [this, window](double lower, double upper) { followXRange(window, lower, upper); });
    connect(window, &ChartWindow::zoomResetChosen, this,
            [this, window] { followZoomReset(window); });
    window->setXAxis(xMode_, times_);
    window->setLogText(logText_);
    window->setBands(bands_);
    windows_.push_back(window);
    return window;
}

void ChartWindows::setLogText(const QString& text) {
    logText_ = text;
    for (ChartWindow* window : windows_) window->setLogText(text);
}

void ChartWindows::setXAxis(XAxisMode mode, std::shared_ptr<const RowTimes> times) {
    xMode_ = mode;
    times_ = std::move(times);
    for (ChartWindow* window : windows_) window->setXAxis(xMode_, times_);
}

void ChartWindows::setBands(std::vector<ChartBand> bands) {
    bands_ = std::move(bands);
    for (ChartWindow* window : windows_) window->setBands(bands_);
}

void ChartWindows::followXRange(const ChartWindow* source, double lower, double upper) {
    if (!linkZoom_ || !source->rowBased()) return;
    for (ChartWindow* window : windows_)
        if (window != source && window->rowBased()) window->followXRange(lower, upper);
}

void ChartWindows::followZoomReset(const ChartWindow* source) {
    if (!linkZoom_ || !source->rowBased()) return;
    for (ChartWindow* window : windows_)
        if (window != source && window->rowBased()) window->resetZoom();
}

void ChartWindows::addCharts(std::vector<ChartData> charts) {
    const std::vector<ScreenRect> places = NewChartPlacements(
        static_cast<int>(windows_.size()), static_cast<int>(charts.size()), Screens());
    for (size_t i = 0; i < charts.size(); ++i) {
        ChartData& chart = charts[i];
        ChartWindow* window = createWindow();
        if (i < places.size() && places[i].width > 0 && places[i].height > 0)
            WindowFrame::place(window, ToQRect(places[i]));
        window->applyChart(chart);
        window->addSeries(std::move(chart.series), chart.xIsRow);
        window->setSelectedRow(selectedRow_);
        restorePlacement(window);
        addMenuEntry(window);
    }
}

void ChartWindows::restorePlacement(ChartWindow* window) {
    if (!window->placementPending()) return;
    window->setPlacementPending(false);
    if (auto stored = settings_.loadPlacement(SettingsStore::ChartGroup(window->windowTitle()))) {
        // Out of reach: the window stays where new charts go, shown, and is stored from there.
        if (!PlacementFits(stored->geometry, AvailableScreenAreas())) {
            stored->geometry = window->geometry();
            stored->state = StoredPlacement::State::Normal;
        }
        window->applyPlacement(*stored);
    }
    window->setStorageActive(true);
    if (window->wanted())
        window->showChart();
    else
        window->hideChart();
}

void ChartWindows::storePlacement(ChartWindow* window) {
    if (!window->storageActive()) return;
    settings_.savePlacement(SettingsStore::ChartGroup(window->windowTitle()), window->placement());
}

void ChartWindows::addMenuEntry(ChartWindow* window) {
    if (!windowsMenu_) return;
    QAction* action = windowsMenu_->addAction(window->windowTitle());
    action->setProperty(kWindowProperty, QVariant::fromValue<QObject*>(window));
    connect(action, &QAction::triggered, window, [window] {
        window->showChart();
        window->raise();
        window->activateWindow();
    });
}

void ChartWindows::destroyAll() {
    while (!windows_.empty()) {
        ChartWindow* window = windows_.back();
        // Stored as the user left it on screen; the close below only hides it.
        storePlacement(window);
        window->setStorageActive(false);
        window->close();
        windows_.pop_back();
        delete window;
    }
}

void ChartWindows::storeForExit() {
    for (ChartWindow* window : windows_) {
        storePlacement(window);
        window->setStorageActive(false);
        window->setClosingAllowed(true);
    }
}

void ChartWindows::showAll() {
    if (!windowsMenu_) return;
    for (QAction* action : windowsMenu_->actions())
        if (ChartWindow* window = WindowOf(action)) window->showChart();
}

void ChartWindows::hideAll() {
    if (!windowsMenu_) return;
    for (QAction* action : windowsMenu_->actions())
        if (ChartWindow* window = WindowOf(action)) window->hideChart();
}

void ChartWindows::tile(const QRect& mainFrame) {
    std::vector<ChartWindow*> open;
    for (ChartWindow* window : windows_)
        if (window->isVisible()) open.push_back(window);
    const QScreen* screen = QGuiApplication::screenAt(mainFrame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (open.empty() || !screen) return;
    const ScreenRect area =
        TileArea(ToScreenRect(screen->availableGeometry()), ToScreenRect(mainFrame));
    const std::vector<ScreenRect> tiles = TilePlacements(static_cast<int>(open.size()), area);
    for (size_t i = 0; i < open.size(); ++i) {
        ChartWindow* window = open[i];
        if (window->isMaximized()) window->showNormal();
        WindowFrame::place(window, ToQRect(tiles[i]));
        storePlacement(window);
    }
}

void ChartWindows::ownerRestored() {
    for (ChartWindow* window : windows_) window->ownerRestored();
}

void ChartWindows::setSelectedRow(int row) {
    selectedRow_ = row;
    for (ChartWindow* window : windows_) window->setSelectedRow(row);
}

ChartWindow* ChartWindows::addUserChart(const QRect& main) {
    ChartWindow* window = createWindow();
    window->setPlacementPending(false);  // a user chart's placement is never stored
    window->setWindowTitle(QString::fromLatin1(kUserChartCaption));
    const QScreen* screen = QGuiApplication::screenAt(main.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : main;
    WindowFrame::place(window, ToQRect(UserChartPlacement(ToScreenRect(area), ToScreenRect(main),
                                                          kUserChartWidth, kUserChartHeight)));
    window->showChart();
    window->setUserColumns(table_ ? UserChartColumns(*table_) : std::vector<UserColumn>{});
    connect(window, &ChartWindow::userSeriesRequested, this,
            [this, window](const QString& name, int field) { addUserSeries(window, name, field); });
    return window;
}

void ChartWindows::addUserSeries(ChartWindow* window, const QString& name, int field) {
    if (!table_) return;
    const std::string column = name.toStdString();
    SeriesRequest rq{column, column, "Line", field == -1 ? 0 : field, "", 0, ColouringMode::None};
    window->addSeries(AddChartSeries(*table_, rq), true);
    window->setSelectedRow(selectedRow_);
}

}  // namespace ts
