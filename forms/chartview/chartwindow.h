#pragma once
// One chart in a small tool window. It follows the selected row with a cursor drawn on its
// own layer, selects a row when clicked, zooms with the wheel and a dragged rectangle, pans
// with the right button, and hides instead of closing while the program runs.
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "chartseries.h"
#include "rowtimes.h"
#include "windowframe.h"

class QCustomPlot;
class QCPAbstractPlottable;
class QCPAbstractLegendItem;
class QCPItemRect;
class QCPLegend;
class QCPRange;
class QAction;
class QLabel;
class QMenu;
class QWidgetAction;

namespace ts {

class ChartCursor;
class ColumnPicker;
class UserDialogs;

// A stretch of rows to shade behind the data of every row-based chart that shows `column`.
struct ChartBand {
    int column = -1;  // the table column
    int first = 0, last = 0;
    QColor colour;  // translucent
};

class ChartWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kDefaultCaption = "Chart";

    // `dialogs` ask where an image goes and report what fails; null: the real ones.
    explicit ChartWindow(QWidget* owner, UserDialogs* dialogs = nullptr);
    ~ChartWindow() override;

    // Adds the series of one definition line and redraws; `xIsRow` tells how clicks map to rows.
    void addSeries(std::vector<SeriesData> built, bool xIsRow);
    // Caption, fixed axis limits and the coordinate formats of coloured XY charts; before
    // addSeries.
    void applyChart(const ChartData& chart);
    void setSelectedRow(int row);
    int cursorRow() const;  // -1: no cursor

    bool isXY() const { return xy_; }
    // x is the row: the time axis and linked zoom apply.
    bool rowBased() const { return !xy_ && xIsRow_; }
    // Tick labels of a row-based chart: point numbers, or times where `times` has them.
    void setXAxis(XAxisMode mode, std::shared_ptr<const RowTimes> times);
    // Sets the x range without saying so (a linked chart follows another) and redraws.
    void followXRange(double lower, double upper);
    // The legend entry's text: the title, then ": " and the value at the cursor's row.
    QString legendText(int i) const;
    int seriesCount() const { return static_cast<int>(series_.size()); }
    const SeriesData* series(int i) const { return series_.at(static_cast<size_t>(i)).get(); }
    QCustomPlot* plot() const { return plot_; }
    // The row a click at this widget position of the plot selects, or -1.
    int rowAt(const QPoint& plotPosition) const;
    // The x range [a, b] widens (percent < 100) or narrows by (b - a) * |percent - 100| % at
    // each end, as zoomAround does at the plot's middle.
    void zoomByPercent(double percent);
    // The x range scaled by `factor` (< 1 zooms in) around the key under `at` (a position in
    // the plot); an XY chart scales its y range too, around the value there, any other chart
    // fits its y axes to the values in view, keeping the chart file's limits.
    void zoomAround(double factor, const QPointF& at);
    // The whole data range again, or the limits of the chart's definition where it has them.
    void resetZoom();
    // What a right-click offers: a user chart's columns to add and series to remove, then
    // "Save image...", "Copy image" and "Reset zoom".
    QMenu* contextMenu();
    // For a report: at the size the user chooses (1600 x 900 at the screen's scale at first, or
    // the window's), with the chart's name and the log's above it, into a file the user names
    // (PNG, SVG or PDF).
    void saveImage();
    // The chart as shown, at its size on the screen, onto the clipboard.
    void copyImage();
    // The log the chart shows, as the heading of saved images names it (ChartLogText).
    void setLogText(const QString& text) { logText_ = text; }
    QString logText() const { return logText_; }
    // What the legend would say, while the plot is too small to show it: the plot's tooltip.
    QString valuesToolTip() const;
    // Where the legend is, in the plot's pixels, and how many series it names.
    QRect legendRect() const;
    int legendEntryCount() const;
    // Of a sample of each shown series' points (at most a few thousand each), those inside.
    int pointsUnder(const QRect& rect) const;
    // The axis a series is drawn against: false the left, true the right one.
    bool onRightAxis(int i) const;
    // Compared flights: another flight's series, their x already on this chart's rows, drawn in
    // `colour` (dashes tell the series apart), each on the axis of the own series of its title.
    void addComparedSeries(std::vector<SeriesData> built, const QColor& colour);
    // While flights are compared the own series are drawn in `colour` and named after their
    // log too; none: as they were.
    void setOwnFlight(const QString& logName, std::optional<QColor> colour);
    // Every compared series goes.
    void removeComparedSeries();
    bool isCompared(int i) const { return compared_.at(static_cast<size_t>(i)); }
    // A user chart's series goes; its column is offered again.
    void removeSeries(int i);
    // The stretches of these that concern a column of its series are shaded, now and as
    // series come and go; an XY chart shades none.
    void setBands(std::vector<ChartBand> bands);
    const std::vector<QCPItemRect*>& bandItems() const { return bandItems_; }

    // Placement storage: pending until restored once; active from then on.
    bool placementPending() const { return placementPending_; }
    void setPlacementPending(bool pending) { placementPending_ = pending; }
    bool storageActive() const { return storageActive_; }
    void setStorageActive(bool active) { storageActive_ = active; }
    // The frame and the state the user left the window in: hidden ("Minimized") only when the
    // user closed, minimized or hid it, never because its owner was minimized or the program
    // is ending.
    StoredPlacement placement() const;
    // Frame and state; showing or hiding is left to showChart/hideChart.
    void applyPlacement(const StoredPlacement& placement);
    // On screen in its normal or maximized state, or hidden by the user.
    void showChart();
    void hideChart();
    bool wanted() const { return wanted_; }
    // The owner came back from being minimized: a chart the user had on screen comes back.
    void ownerRestored();
    // While the program ends, closing really closes.
    void setClosingAllowed(bool allowed) { closingAllowed_ = allowed; }

    // A user chart: a right-click offers these columns, each once, in a list to search; an
    // empty one says so.
    void setUserColumns(const std::vector<UserColumn>& columns);
    ColumnPicker* columnPicker() const { return picker_; }
    // "Right-click to add a column", over a user chart without series.
    QLabel* hint() const { return hint_; }

  signals:
    void rowClicked(int row);
    void userSeriesRequested(const QString& name, int field);
    // The user zoomed or panned the x range, or asked for the whole range again.
    void xRangeChosen(double lower, double upper);
    void zoomResetChosen();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void wheelTurned(QWheelEvent* event);
    void legendClicked(QCPLegend* legend, QCPAbstractLegendItem* item, QMouseEvent* event);
    QColor nextColour();
    void rescale();
    // After series came or went: the axes, the legend's values and the bands, drawn again.
    void seriesChanged();
    // Of the series about to be added, those that go on the right-hand axis.
    std::set<const SeriesData*> secondAxisSeries(const std::vector<SeriesData>& built) const;
    // The right-hand axis names the series drawn against it.
    void labelRightAxis();
    // Each y axis to its series' values over `keys` (all of them: an empty range), with the
    // chart file's limits where it has them.
    void fitValueAxes(const QCPRange& keys);
    // Into the corner of the plot that holds the fewest points, unless the user moved it.
    void placeLegend();
    void zoomAt(double factor, double key, double value);
    void applyXAxis();
    void chooseXRange();
    // The legend's texts for the cursor's row, redrawn on the legend's own layer.
    void updateLegendValues();
    void rebuildUserMenu();
    void updateValuesToolTip();
    void showBands();
    UserDialogs& dialogs() const;

    QCustomPlot* plot_ = nullptr;
    ChartCursor* cursor_ = nullptr;
    ColumnPicker* picker_ = nullptr;
    QWidgetAction* pickerAction_ = nullptr;
    QLabel* hint_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* resetZoom_ = nullptr;
    QAction* saveImage_ = nullptr;
    QAction* copyImage_ = nullptr;
    UserDialogs* dialogs_ = nullptr;
    QString logText_;
    std::vector<std::shared_ptr<const SeriesData>> series_;
    std::vector<QCPAbstractPlottable*> plottables_;  // one per series
    std::vector<bool> compared_;                     // one per series: another flight's
    std::vector<QPen> ownPens_;                      // the own series' pens while compared
    QString ownLogName_;
    std::vector<ChartBand> bands_;
    std::vector<QCPItemRect*> bandItems_;
    std::vector<UserColumn> userColumns_;
    std::vector<UserColumn> userSeriesColumns_;  // the column of each series of a user chart
    bool userChart_ = false;
    XAxisMode xMode_ = XAxisMode::Point;
    std::shared_ptr<const RowTimes> times_;
    int legendRow_ = -1;
    AxisLimits limits_;
    bool xy_ = false;
    bool xIsRow_ = true;
    bool placementPending_ = true;
    bool storageActive_ = false;
    bool closingAllowed_ = false;
    bool wanted_ = true;      // the user has not hidden it
    bool maximized_ = false;  // shown maximized
    int colourIndex_ = 0;

    QPoint pressPosition_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    bool panning_ = false;
    bool draggingLegend_ = false;
    bool legendMoved_ = false;  // the user put it somewhere: it stays there
    QPoint legendStart_;
    double panStartX_[2] = {0, 0};
    double panStartY_[2] = {0, 0};
};

}  // namespace ts
