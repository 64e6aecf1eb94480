#pragma once
// Every chart window of the run: building them from chart data, their entries in the
// Windows menu, showing and hiding them, user charts, placement storage and the cursors.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

#include "chartseries.h"
#include "chartwindow.h"
#include "rowtimes.h"

class QMenu;
class QWidget;

namespace ts {

class ChartWindow;
class SettingsStore;
class UserDialogs;

class ChartWindows : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kUserChartCaption = "User chart";

    // The store and the dialogs outlive every window.
    ChartWindows(QWidget* owner, SettingsStore& settings, UserDialogs& dialogs, QMenu* windowsMenu);
    ~ChartWindows() override;

    // The table user charts take their columns from; it outlives every window.
    void setTable(const LogTable* table) { table_ = table; }

    // Windows for the charts of one definition file, placed, restored and listed in the menu.
    void addCharts(std::vector<ChartData> charts);
    // Closes, stores and frees every window, newest first.
    void destroyAll();
    ChartWindow* addUserChart(const QRect& mainWindowGeometry);

    // The shown log as saved images name it, in every chart, those made later included.
    void setLogText(const QString& text);
    // Tick labels of every row-based chart, those made later included.
    void setXAxis(XAxisMode mode, std::shared_ptr<const RowTimes> times);
    // On: zooming or panning one row-based chart's x range, or resetting it, does the same to
    // every other one; each keeps its own y range. XY charts never follow.
    void setLinkZoom(bool on) { linkZoom_ = on; }
    // Stretches to shade in every chart that shows their column, those made later included.
    void setBands(std::vector<ChartBand> bands);
    bool linkZoom() const { return linkZoom_; }

    void showAll();
    void hideAll();
    void setSelectedRow(int row);
    // The visible charts in a grid without gaps below the main window's frame; kept as their
    // placements.
    void tile(const QRect& mainFrame);
    // The main window is back from being minimized.
    void ownerRestored();
    // The program ends: store every active placement while the windows are still on screen.
    void storeForExit();

    const std::vector<ChartWindow*>& windows() const { return windows_; }

  signals:
    void rowClicked(int row);

  private:
    ChartWindow* createWindow();
    void restorePlacement(ChartWindow* window);
    void storePlacement(ChartWindow* window);
    void addMenuEntry(ChartWindow* window);
    void addUserSeries(ChartWindow* window, const QString& name, int field);
    void followXRange(const ChartWindow* source, double lower, double upper);
    void followZoomReset(const ChartWindow* source);

    QWidget* owner_;
    SettingsStore& settings_;
    UserDialogs& dialogs_;
    QMenu* windowsMenu_;
    const LogTable* table_ = nullptr;
    std::vector<ChartWindow*> windows_;
    int selectedRow_ = -1;
    XAxisMode xMode_ = XAxisMode::Point;
    std::shared_ptr<const RowTimes> times_;
    QString logText_;
    bool linkZoom_ = true;
    std::vector<ChartBand> bands_;
};

}  // namespace ts
