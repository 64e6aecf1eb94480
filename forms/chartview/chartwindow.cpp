#include "chartwindow.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>
#include <cmath>
#include <limits>
#include <set>

#include "chartcursor.h"
#include "chartimage.h"
#include "columnpicker.h"
#include "coordinateaxisticker.h"
#include "numbertext.h"
#include "seriesgraph.h"
#include "timeaxisticker.h"
#include "userdialogs.h"
#include "windowframe.h"

namespace ts {
namespace {

// Distinct, readable on white; the first ones are the most common series.
const QColor kPalette[] = {
    QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
    QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207),
    QColor(188, 189, 34),  QColor(80, 80, 80),
};

// What "Save image..." suggests: a size that reads well in a report or on a slide.
constexpr int kReportImageWidth = 1600;
constexpr int kReportImageHeight = 900;
constexpr int kClickSlop = 3;       // pixels a press may move and still be a click
constexpr double kHitRadius = 8.0;  // pixels around an XY point that still hit it
constexpr const char* kLegendLayer = "legend";
// What one wheel step (120 eighths of a degree) leaves of the range, as QCustomPlot's own
// wheel zoom does: up zooms in, down out, around the point under the mouse.
constexpr double kWheelStepFactor = 0.85;
// A series goes on the right-hand axis when its values span this many times more or less
// than those on the left one: a battery's 21 to 25 V beside its 0 to 31 A would otherwise
// be a flat line, and its sag would not show.
constexpr double kSecondAxisRatio = 5.0;

// A value as the table writes it: decimal comma, at most three decimals, no trailing zeros.
QString ValueText(double v) {
    std::string text = FixedText(v, 3, {Rounding::HalfAway, ZeroSign::Dropped});
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    DecimalComma(text);
    return QString::fromStdString(text);
}

// Sampled points per series when the legend looks for the emptiest corner.
constexpr size_t kLegendSamples = 4000;
// The most of the plot area a legend may cover; a smaller plot hides it.
constexpr double kMostLegendShare = 0.25;

// An XY chart's two series come from one definition line and share its title.
QString LegendTitle(const SeriesData& s) {
    const QString title = QString::fromStdString(s.title);
    if (s.kind == SeriesKind::LineExtPoints) return title + QStringLiteral(" points");
    if (s.kind == SeriesKind::LineExtLine) return title + QStringLiteral(" line");
    return title;
}

bool AllZero(const SeriesData& s) {
    if (s.empty()) return false;
    const SeriesExtents e = s.extents();
    return e.firstLow == 0 && e.firstHigh == 0;
}

// How far a series' values spread (maximum less minimum); 0 for none or one value.
double Spread(const SeriesData& s) {
    if (s.empty()) return 0;
    const SeriesExtents e = s.extents();
    return e.firstHigh - e.firstLow;
}

// The one rule for a second axis: two spreads apart by more than kSecondAxisRatio.
bool NeedsOwnAxis(double spread, double left) {
    return left > 0 && spread > 0 &&
           (spread > left * kSecondAxisRatio || spread * kSecondAxisRatio < left);
}

}  // namespace

ChartWindow::ChartWindow(QWidget* owner, UserDialogs* dialogs)
    : QWidget(owner, WindowFrame::kToolWindow), dialogs_(dialogs) {
    setWindowTitle(QString::fromLatin1(kDefaultCaption));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(448, 341);
    move(0, 183);

    plot_ = new QCustomPlot(this);
    // A tile on a small screen is shorter than the plot's own minimum (rotated axis numbers); a
    // window that may not shrink to its tile would be pushed over its neighbours.
    plot_->setMinimumSize(80, 60);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_, 0, 0);
    // Over an empty user chart: what to do with it. Clicks go through to the plot.
    hint_ = new QLabel(QStringLiteral("Right-click to add a column"), this);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->hide();
    layout->addWidget(hint_, 0, 0, Qt::AlignCenter);

    QLinearGradient background(0, 0, 1, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(215, 215, 215));
    background.setColorAt(1, Qt::white);
    plot_->setBackground(QBrush(background));
    plot_->axisRect()->setBackground(Qt::white);
    plot_->yAxis->grid()->setPen(QPen(QColor(210, 210, 210), 0, Qt::DotLine));
    plot_->xAxis->grid()->setPen(QPen(QColor(225, 225, 225), 0, Qt::DotLine));
    plot_->setAntialiasedElements(QCP::aePlottables | QCP::aeScatters | QCP::aeOther);
    plot_->setNotAntialiasedElements(QCP::aeGrid | QCP::aeAxes);

    plot_->legend->setVisible(true);
    plot_->legend->setBrush(QColor(255, 255, 255, 128));
    plot_->legend->setBorderPen(QPen(QColor(160, 160, 160)));
    plot_->legend->setSelectableParts(QCPLegend::spItems);
    QFont legendFont = font();
    legendFont.setPointSizeF(legendFont.pointSizeF() * 0.8);
    plot_->legend->setFont(legendFont);
    // Axis titles as small as the legend: a tile on a small screen has little room.
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2})
        axis->setLabelFont(legendFont);
    plot_->legend->setIconSize(14, 8);
    plot_->legend->setRowSpacing(-2);
    // Many series (motor currents) go into columns of four rather than over the plot.
    plot_->legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    plot_->legend->setWrap(4);
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    // Left-drag zooms to a rectangle; panning and the wheel are handled here.
    plot_->setInteractions(QCP::Interactions());
    plot_->setSelectionRectMode(QCP::srmZoom);
    // Axis numbers as the table writes them: a decimal comma, no thousands separator.
    QLocale numbers(QLocale::German, QLocale::Germany);
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    plot_->setLocale(numbers);

    // Home is a key of the window, not a shortcut: the shortcuts of tool windows count for
    // their owner, so nine charts' Home would be ambiguous and none would fire.
    resetZoom_ = new QAction(QStringLiteral("Reset zoom"), this);
    connect(resetZoom_, &QAction::triggered, this, [this] {
        resetZoom();
        emit zoomResetChosen();
    });
    saveImage_ = new QAction(QStringLiteral("Save image..."), this);
    connect(saveImage_, &QAction::triggered, this, &ChartWindow::saveImage);
    copyImage_ = new QAction(QStringLiteral("Copy image"), this);
    connect(copyImage_, &QAction::triggered, this, &ChartWindow::copyImage);
    setFocusPolicy(Qt::ClickFocus);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        resetZoom();
        emit zoomResetChosen();
    });

    plot_->addLayer(QString::fromLatin1(ChartCursor::kLayer), plot_->layer("main"),
                    QCustomPlot::limAbove);
    plot_->layer(QString::fromLatin1(ChartCursor::kLayer))->setMode(QCPLayer::lmBuffered);
    cursor_ = new ChartCursor(plot_);
    // The legend's values follow the cursor: their layer is redrawn alone, as the cursor's.
    plot_->layer(QString::fromLatin1(kLegendLayer))->setMode(QCPLayer::lmBuffered);
    // After the plot's own zoom to the rectangle: the range it chose goes to linked charts.
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this, [this] { chooseXRange(); });

    connect(plot_, &QCustomPlot::mousePress, this, &ChartWindow::mousePressed);
    connect(plot_, &QCustomPlot::mouseMove, this, &ChartWindow::mouseMoved);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartWindow::mouseReleased);
    connect(plot_, &QCustomPlot::mouseWheel, this, &ChartWindow::wheelTurned);
    connect(plot_, &QCustomPlot::legendClick, this, &ChartWindow::legendClicked);
    // Once the legend's size is known, before anything is drawn: the corner it hides least in.
    connect(plot_, &QCustomPlot::afterLayout, this, &ChartWindow::placeLegend);
}

QRect ChartWindow::legendRect() const { return plot_->legend->outerRect(); }

int ChartWindow::legendEntryCount() const {
    int n = 0;
    // The legend's grid counts its empty cells too.
    for (int i = 0; i < plot_->legend->itemCount(); ++i) n += plot_->legend->item(i) != nullptr;
    return n;
}

int ChartWindow::pointsUnder(const QRect& rect) const {
    int count = 0;
    for (size_t i = 0; i < series_.size(); ++i) {
        const QCPAbstractPlottable* p = plottables_[i];
        if (!p->visible()) continue;
        const SeriesData::Reader s = series_[i]->reader();
        const size_t n = series_[i]->size();
        const size_t step = std::max<size_t>(1, n / kLegendSamples);
        for (size_t k = 0; k < n; k += step) {
            const QPointF at(p->keyAxis()->coordToPixel(s.xAt(k)),
                             p->valueAxis()->coordToPixel(s.yAt(k)));
            if (rect.contains(at.toPoint())) ++count;
        }
    }
    return count;
}

void ChartWindow::placeLegend() {
    QCPLayoutInset* inset = plot_->axisRect()->insetLayout();
    const QRect area = inset->rect();  // the plot area less the inset's margins
    const QSize size = legendRect().size();
    // A plot too small for its legend shows the data alone; the values go into the tooltip.
    const bool fits = size.width() <= area.width() && size.height() <= area.height() &&
                      static_cast<double>(size.width()) * size.height() <=
                          kMostLegendShare * area.width() * area.height();
    const bool shown = legendEntryCount() > 0 && fits;
    if (shown != plot_->legend->visible()) {
        plot_->legend->setVisible(shown);
        updateValuesToolTip();
    }
    if (legendMoved_ || !shown) return;
    // The first corner with the fewest points wins; top right is where a legend stood before.
    const Qt::Alignment corners[] = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                     Qt::AlignBottom | Qt::AlignRight,
                                     Qt::AlignBottom | Qt::AlignLeft};
    Qt::Alignment best = corners[0];
    int fewest = std::numeric_limits<int>::max();
    for (const Qt::Alignment corner : corners) {
        const QPoint topLeft(
            corner & Qt::AlignLeft ? area.left() : area.right() + 1 - size.width(),
            corner & Qt::AlignTop ? area.top() : area.bottom() + 1 - size.height());
        const int points = pointsUnder(QRect(topLeft, size));
        if (points < fewest) {
            fewest = points;
            best = corner;
        }
    }
    if (inset->insetAlignment(0) == best) return;
    inset->setInsetAlignment(0, best);
    // The legend lays out its entries again at the new place.
    inset->update(QCPLayoutElement::upLayout);
}

ChartWindow::~ChartWindow() = default;

QColor ChartWindow::nextColour() {
    return kPalette[colourIndex_++ % static_cast<int>(std::size(kPalette))];
}

void ChartWindow::addSeries(std::vector<SeriesData> built, bool xIsRow) {
    if (built.empty()) return;
    if (series_.empty()) xIsRow_ = xIsRow;
    const std::set<const SeriesData*> rightAxis = secondAxisSeries(built);
    for (SeriesData& data : built) {
        auto shared = std::make_shared<const SeriesData>(std::move(data));
        const SeriesData& s = *shared;
        const QColor colour = nextColour();
        const bool coloured = s.coloured();
        QCPAxis* yAxis = plot_->yAxis;
        if (rightAxis.count(&data)) {
            yAxis = plot_->yAxis2;
            yAxis->setVisible(true);
        }
        QCPAbstractPlottable* plottable = new SeriesGraph(plot_->xAxis, yAxis, shared);
        // Lines of a coloured chart are grey, so the coloured marks stand out.
        const QColor penColour = !s.isPointSeries() && coloured
                                     ? SeriesGraph::ColourValue(PointColour::Grey, colour)
                                     : colour;
        plottable->setPen(QPen(penColour, 1));
        plottable->setName(LegendTitle(s));
        // A motor or controller a frame does not have logs zeros only: no entry for it.
        if (AllZero(s)) plottable->removeFromLegend();
        if (s.kind == SeriesKind::LineExtPoints) xy_ = true;
        plottables_.push_back(plottable);
        series_.push_back(std::move(shared));
        compared_.push_back(false);
    }
    cursor_->setSeries(series_.front(), xy_, xIsRow_);
    // Room in each legend entry for the widest value it will show, so the values can change
    // without laying the plot out again.
    if (!xy_) {
        const QFontMetrics metrics(plot_->legend->font());
        for (size_t i = 0; i < plottables_.size(); ++i) {
            QCPPlottableLegendItem* item = plot_->legend->itemWithPlottable(plottables_[i]);
            const SeriesData& s = *series_[i];
            if (!item || s.empty()) continue;
            const SeriesExtents e = s.extents();
            const double lo = e.firstLow, hi = e.firstHigh;
            QString widest = QString::fromStdString(s.title) + QStringLiteral(": ");
            const QString a = ValueText(lo), b = ValueText(hi);
            widest += a.size() > b.size() ? a : b;
            const int width = metrics.horizontalAdvance(widest + QStringLiteral("0,000")) +
                              plot_->legend->iconSize().width() + plot_->legend->iconTextPadding();
            item->setMinimumSize(width,
                                 std::max(metrics.height(), plot_->legend->iconSize().height()));
        }
    }
    labelRightAxis();
    if (userChart_) rebuildUserMenu();
    seriesChanged();
}

void ChartWindow::seriesChanged() {
    rescale();
    applyXAxis();
    legendRow_ = -2;  // the new series' values are not in the legend yet
    updateLegendValues();
    showBands();
    plot_->replot();
}

std::set<const SeriesData*> ChartWindow::secondAxisSeries(
    const std::vector<SeriesData>& built) const {
    std::set<const SeriesData*> right;
    // Over rows only, where the cursor is a line and no y axis is read back; a chart file's
    // fixed limits, flags and XY tracks keep one axis.
    const bool lines = std::all_of(built.begin(), built.end(), [](const SeriesData& s) {
        return s.kind == SeriesKind::Line || s.kind == SeriesKind::Point;
    });
    if (!xIsRow_ || xy_ || !lines || limits_.yMin || limits_.yMax) return right;
    // The left axis is the widest spread's: what is on it already, or else the new series'.
    double left = 0;
    for (size_t i = 0; i < series_.size(); ++i)
        if (!onRightAxis(static_cast<int>(i))) left = std::max(left, Spread(*series_[i]));
    if (series_.empty())
        for (const SeriesData& s : built) left = std::max(left, Spread(s));
    for (const SeriesData& s : built)
        if (NeedsOwnAxis(Spread(s), left)) right.insert(&s);
    return right;
}

void ChartWindow::labelRightAxis() {
    QStringList titles;
    for (int i = 0; i < seriesCount(); ++i)
        if (onRightAxis(i)) titles << QString::fromStdString(series(i)->title);
    plot_->yAxis2->setLabel(titles.join(QStringLiteral(", ")));
}

bool ChartWindow::onRightAxis(int i) const {
    return plottables_.at(static_cast<size_t>(i))->valueAxis() == plot_->yAxis2;
}

void ChartWindow::removeSeries(int i) {
    if (i < 0 || i >= seriesCount()) return;
    plot_->removePlottable(plottables_[static_cast<size_t>(i)]);
    plottables_.erase(plottables_.begin() + i);
    series_.erase(series_.begin() + i);
    compared_.erase(compared_.begin() + i);
    if (std::none_of(plottables_.begin(), plottables_.end(),
                     [this](QCPAbstractPlottable* p) { return p->valueAxis() == plot_->yAxis2; }))
        plot_->yAxis2->setVisible(false);
    labelRightAxis();
    cursor_->setSeries(series_.empty() ? nullptr : series_.front(), xy_, xIsRow_);
    if (userChart_) rebuildUserMenu();
    seriesChanged();
}

void ChartWindow::addComparedSeries(std::vector<SeriesData> built, const QColor& colour) {
    if (built.empty() || series_.empty() || xy_ || !xIsRow_) return;
    static const Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine};
    int n = 0;
    for (SeriesData& data : built) {
        auto shared = std::make_shared<const SeriesData>(std::move(data));
        QCPAxis* yAxis = plot_->yAxis;
        for (size_t i = 0; i < series_.size(); ++i)
            if (!compared_[i] &&
                series_[i]->title == shared->title.substr(0, series_[i]->title.size()) &&
                onRightAxis(static_cast<int>(i)))
                yAxis = plot_->yAxis2;
        auto* plottable = new SeriesGraph(plot_->xAxis, yAxis, shared);
        plottable->setPen(QPen(colour, 1, kDashes[n++ % std::size(kDashes)]));
        plottable->setName(QString::fromStdString(shared->title));
        if (AllZero(*shared)) plottable->removeFromLegend();
        plottables_.push_back(plottable);
        series_.push_back(std::move(shared));
        compared_.push_back(true);
    }
    seriesChanged();
}

void ChartWindow::setOwnFlight(const QString& logName, std::optional<QColor> colour) {
    static const Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine};
    if (colour && ownPens_.empty()) {
        int n = 0;
        for (size_t i = 0; i < plottables_.size(); ++i) {
            ownPens_.push_back(plottables_[i]->pen());
            if (!compared_[i])
                plottables_[i]->setPen(QPen(*colour, 1, kDashes[n++ % std::size(kDashes)]));
        }
    } else if (!colour && !ownPens_.empty()) {
        for (size_t i = 0; i < plottables_.size() && i < ownPens_.size(); ++i)
            if (!compared_[i]) plottables_[i]->setPen(ownPens_[i]);
        ownPens_.clear();
    }
    ownLogName_ = colour ? logName : QString();
    legendRow_ = -2;
    updateLegendValues();
    plot_->replot();
}

void ChartWindow::removeComparedSeries() {
    if (std::none_of(compared_.begin(), compared_.end(), [](bool c) { return c; })) return;
    for (size_t i = plottables_.size(); i-- > 0;)
        if (compared_[i]) {
            plot_->removePlottable(plottables_[i]);
            plottables_.erase(plottables_.begin() + static_cast<std::ptrdiff_t>(i));
            series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(i));
            compared_.erase(compared_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    seriesChanged();
}

void ChartWindow::setBands(std::vector<ChartBand> bands) {
    bands_ = std::move(bands);
    showBands();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::showBands() {
    for (QCPItemRect* item : bandItems_) plot_->removeItem(item);
    bandItems_.clear();
    if (!rowBased()) return;
    for (const ChartBand& band : bands_) {
        if (std::none_of(series_.begin(), series_.end(),
                         [&](const auto& s) { return s->column == band.column; }))
            continue;
        // Across the plot's height at any zoom, behind the grid and the data; a stretch of one
        // point is as wide as one.
        auto* item = new QCPItemRect(plot_);
        item->setLayer(QStringLiteral("background"));
        item->setClipAxisRect(plot_->axisRect());
        item->setSelectable(false);
        item->setPen(Qt::NoPen);
        item->setBrush(band.colour);
        const bool one = band.first == band.last;
        for (QCPItemPosition* p : {item->topLeft, item->bottomRight}) {
            p->setAxes(plot_->xAxis, plot_->yAxis);
            p->setAxisRect(plot_->axisRect());
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        item->topLeft->setCoords(band.first - (one ? 0.5 : 0), 0);
        item->bottomRight->setCoords(band.last + (one ? 0.5 : 0), 1);
        bandItems_.push_back(item);
    }
}

void ChartWindow::setXAxis(XAxisMode mode, std::shared_ptr<const RowTimes> times) {
    xMode_ = mode;
    times_ = std::move(times);
    applyXAxis();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::applyXAxis() {
    if (series_.empty() || !rowBased()) return;
    const bool times = xMode_ != XAxisMode::Point && times_;
    if (times)
        plot_->xAxis->setTicker(
            QSharedPointer<QCPAxisTicker>(new TimeAxisTicker(times_, xMode_, plot_->xAxis)));
    else if (!plot_->xAxis->ticker().dynamicCast<CoordinateAxisTicker>())
        // Point numbers spaced for their labels' room: QCustomPlot's own ticker ran four-digit
        // numbers into one another in a small tile.
        plot_->xAxis->setTicker(
            QSharedPointer<QCPAxisTicker>(new CoordinateAxisTicker(plot_->xAxis)));
    plot_->xAxis->setLabel(!times                            ? QStringLiteral("Point")
                           : xMode_ == XAxisMode::FlightTime ? QStringLiteral("Flight time")
                                                             : QStringLiteral("Time of day"));
}

void ChartWindow::followXRange(double lower, double upper) {
    plot_->xAxis->setRange(lower, upper);
    fitValueAxes(plot_->xAxis->range());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::chooseXRange() {
    const QCPRange r = plot_->xAxis->range();
    emit xRangeChosen(r.lower, r.upper);
}

QString ChartWindow::legendText(int i) const {
    return plottables_.at(static_cast<size_t>(i))->name();
}

void ChartWindow::updateLegendValues() {
    if (xy_) return;
    const int row = cursor_->row();
    if (row == legendRow_) return;
    legendRow_ = row;
    for (size_t i = 0; i < series_.size(); ++i) {
        const SeriesData& s = *series_[i];
        QString name = QString::fromStdString(s.title);
        if (!compared_[i] && !ownLogName_.isEmpty())
            name += QStringLiteral(" (%1)").arg(ownLogName_);
        const int at = row >= 1 ? PointIndexOfRow(s, row) : -1;
        if (at >= 0) name += QStringLiteral(": ") + ValueText(s.yAt(static_cast<size_t>(at)));
        plottables_[i]->setName(name);
    }
    updateValuesToolTip();
}

QString ChartWindow::valuesToolTip() const {
    if (plot_->legend->visible()) return {};
    QStringList lines;
    for (QCPAbstractPlottable* p : plottables_)
        if (plot_->legend->hasItemWithPlottable(p)) lines << p->name();
    return lines.join(QLatin1Char('\n'));
}

void ChartWindow::updateValuesToolTip() { plot_->setToolTip(valuesToolTip()); }

void ChartWindow::rescale() {
    plot_->rescaleAxes();
    QCPRange x = plot_->xAxis->range();
    if (limits_.xMin) x.lower = *limits_.xMin;
    if (limits_.xMax) x.upper = *limits_.xMax;
    // A limit beyond the data's other end would turn the axis round; keep a width of one.
    if (x.upper <= x.lower) x.upper = x.lower + 1;
    plot_->xAxis->setRange(x);
    fitValueAxes(QCPRange());
}

void ChartWindow::fitValueAxes(const QCPRange& keys) {
    for (QCPAxis* axis : {plot_->yAxis, plot_->yAxis2}) {
        if (axis == plot_->yAxis2 && !axis->visible()) continue;
        bool any = false;
        QCPRange y;
        for (QCPAbstractPlottable* p : plottables_) {
            if (p->valueAxis() != axis) continue;
            bool found = false;
            const QCPRange r = p->getValueRange(found, QCP::sdBoth, keys);
            if (!found) continue;
            y = any ? QCPRange(std::min(y.lower, r.lower), std::max(y.upper, r.upper)) : r;
            any = true;
        }
        // Nothing in view: the axis stays where it is.
        if (!any && keys != QCPRange()) continue;
        const bool fixed = axis == plot_->yAxis && (limits_.yMin || limits_.yMax);
        if (axis == plot_->yAxis) {
            if (limits_.yMin) y.lower = *limits_.yMin;
            if (limits_.yMax) y.upper = *limits_.yMax;
        }
        if (y.upper <= y.lower) y.upper = y.lower + 1;
        // A little room above and below, so lines at the limits stay visible.
        if (!fixed) y = QCPRange(y.lower - y.size() * 0.03, y.upper + y.size() * 0.03);
        axis->setRange(y);
    }
}

void ChartWindow::applyChart(const ChartData& chart) {
    setWindowTitle(QString::fromStdString(chart.name));
    limits_ = chart.limits;
    plot_->xAxis->setRangeReversed(chart.limits.xInverted);
    if (!chart.xTitle.empty()) plot_->xAxis->setLabel(QString::fromStdString(chart.xTitle));
    plot_->yAxis->setLabel(QString::fromStdString(chart.yTitle));
    // Coordinates with the decimals the zoom needs, written level: seven decimals always, on
    // end, left a small tile no room for its plot.
    if (chart.geoFormats)
        for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis})
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new CoordinateAxisTicker(axis)));
    rescale();
}

void ChartWindow::setSelectedRow(int row) {
    cursor_->setRow(row);
    plot_->layer(QString::fromLatin1(ChartCursor::kLayer))->replot();
    if (xy_ || row == legendRow_) return;
    updateLegendValues();
    plot_->layer(QString::fromLatin1(kLegendLayer))->replot();
}

int ChartWindow::cursorRow() const { return cursor_->row(); }

int ChartWindow::rowAt(const QPoint& pos) const {
    if (series_.empty()) return -1;
    const SeriesData& first = *series_.front();
    if (!xy_ && xIsRow_) {
        const double v = plot_->xAxis->pixelToCoord(pos.x());
        return static_cast<int>(std::trunc(v)) + 1;
    }
    // XY charts pick the mark under the pointer; charts over an X column the nearest x.
    int best = -1;
    double bestDistance = xy_ ? kHitRadius : std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < first.size(); ++i) {
        const double px = plot_->xAxis->coordToPixel(first.xAt(i));
        double d = std::abs(px - pos.x());
        if (xy_) d = std::hypot(d, plot_->yAxis->coordToPixel(first.yAt(i)) - pos.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = first.rowAt(i);
        }
    }
    return best;
}

void ChartWindow::zoomByPercent(double percent) {
    zoomAt(1 - 2 * (percent - 100) / 100, plot_->xAxis->range().center(),
           plot_->yAxis->range().center());
}

void ChartWindow::zoomAround(double factor, const QPointF& at) {
    QCPAxis* x = plot_->xAxis;
    QCPAxis* y = plot_->yAxis;
    const double key = x->pixelToCoord(at.x()), value = y->pixelToCoord(at.y());
    zoomAt(factor, key, value);
    // Tick labels of another width move the plot area: the point stays under the mouse.
    const double dx = key - x->pixelToCoord(at.x());
    const double dy = xy_ ? value - y->pixelToCoord(at.y()) : 0;
    if (dx == 0 && dy == 0) return;
    x->moveRange(dx);
    if (xy_)
        y->moveRange(dy);
    else
        fitValueAxes(x->range());
    plot_->replot();
    chooseXRange();
}

void ChartWindow::zoomAt(double factor, double key, double value) {
    if (!(factor > 0)) return;
    plot_->xAxis->scaleRange(factor, key);
    if (xy_) {
        // Both axes around the point: a track keeps its shape.
        plot_->yAxis->scaleRange(factor, value);
    } else {
        // Over rows or an X column the values of the visible stretch fill the height.
        fitValueAxes(plot_->xAxis->range());
    }
    plot_->replot();
    chooseXRange();
}

void ChartWindow::resetZoom() {
    rescale();
    plot_->replot();
}

QMenu* ChartWindow::contextMenu() {
    if (!contextMenu_) contextMenu_ = new QMenu(this);
    contextMenu_->clear();
    if (picker_ && picker_->list()->count() > 0) {
        picker_->searchBox()->clear();
        contextMenu_->addAction(pickerAction_);
        contextMenu_->addSeparator();
    }
    if (userChart_ && !series_.empty()) {
        for (int i = 0; i < seriesCount(); ++i) {
            const QString title = QString::fromStdString(series_[static_cast<size_t>(i)]->title);
            QAction* remove = contextMenu_->addAction(QStringLiteral("Remove ") +
                                                      QString(title).replace("&", "&&"));
            const std::shared_ptr<const SeriesData> which = series_[static_cast<size_t>(i)];
            connect(remove, &QAction::triggered, this, [this, which] {
                for (int k = 0; k < seriesCount(); ++k)
                    if (series_[static_cast<size_t>(k)] == which) removeSeries(k);
            });
        }
        contextMenu_->addSeparator();
    }
    contextMenu_->addAction(saveImage_);
    contextMenu_->addAction(copyImage_);
    contextMenu_->addAction(resetZoom_);
    return contextMenu_;
}

UserDialogs& ChartWindow::dialogs() const {
    static UserDialogs real;
    return dialogs_ ? *dialogs_ : real;
}

void ChartWindow::saveImage() {
    const std::optional<ImageSizeChoice> size =
        dialogs().askImageSize(this, QSize(kReportImageWidth, kReportImageHeight), plot_->size(),
                               plot_->devicePixelRatioF());
    if (!size) return;
    const QString suggestion = ChartFileStem(windowTitle()) + QStringLiteral(".png");
    const QString path = dialogs().saveFileName(this, suggestion, ChartImageFilters());
    if (path.isEmpty()) return;
    const QString error = SaveChartImage(plot_, path, size->size.width(), size->size.height(),
                                         {windowTitle(), logText_}, size->scale);
    if (!error.isEmpty()) dialogs().critical(this, QStringLiteral("ERROR"), error);
}

void ChartWindow::copyImage() {
    QApplication::clipboard()->setImage(ChartPicture(plot_, plot_->width(), plot_->height()));
}

void ChartWindow::wheelTurned(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    zoomAround(std::pow(kWheelStepFactor, delta / 120.0), event->position());
}

void ChartWindow::mousePressed(QMouseEvent* event) {
    pressPosition_ = event->pos();
    pressButton_ = event->button();
    panning_ = false;
    draggingLegend_ = pressButton_ == Qt::LeftButton && plot_->legend->visible() &&
                      plot_->legend->selectTest(event->pos(), false) >= 0;
    legendStart_ = legendRect().topLeft();
    if (pressButton_ == Qt::RightButton) {
        panStartX_[0] = plot_->xAxis->range().lower;
        panStartX_[1] = plot_->xAxis->range().upper;
        panStartY_[0] = plot_->yAxis->range().lower;
        panStartY_[1] = plot_->yAxis->range().upper;
    }
}

void ChartWindow::mouseMoved(QMouseEvent* event) {
    if (draggingLegend_ && (event->buttons() & Qt::LeftButton)) {
        // A drag on the legend moves it, and it stays where the user put it.
        plot_->selectionRect()->cancel();
        if (!legendMoved_ && (event->pos() - pressPosition_).manhattanLength() <= kClickSlop)
            return;
        legendMoved_ = true;
        QCPLayoutInset* inset = plot_->axisRect()->insetLayout();
        const QRectF area = inset->rect();
        const QSizeF size = legendRect().size();
        const QPointF topLeft = legendStart_ + event->pos() - pressPosition_ - area.topLeft();
        inset->setInsetPlacement(0, QCPLayoutInset::ipFree);
        inset->setInsetRect(0, QRectF(topLeft.x() / area.width(), topLeft.y() / area.height(),
                                      size.width() / area.width(), size.height() / area.height()));
        plot_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    if (pressButton_ != Qt::RightButton || !(event->buttons() & Qt::RightButton)) return;
    // The plot starts its zoom rectangle for any button; a right-drag only pans.
    plot_->selectionRect()->cancel();
    if (!panning_ && (event->pos() - pressPosition_).manhattanLength() <= kClickSlop) return;
    panning_ = true;
    plot_->xAxis->setRange(panStartX_[0], panStartX_[1]);
    plot_->yAxis->setRange(panStartY_[0], panStartY_[1]);
    const double dx = plot_->xAxis->pixelToCoord(pressPosition_.x()) -
                      plot_->xAxis->pixelToCoord(event->pos().x());
    const double dy = plot_->yAxis->pixelToCoord(pressPosition_.y()) -
                      plot_->yAxis->pixelToCoord(event->pos().y());
    plot_->xAxis->setRange(panStartX_[0] + dx, panStartX_[1] + dx);
    plot_->yAxis->setRange(panStartY_[0] + dy, panStartY_[1] + dy);
    plot_->replot(QCustomPlot::rpQueuedReplot);
    chooseXRange();
}

void ChartWindow::mouseReleased(QMouseEvent* event) {
    const bool click = (event->pos() - pressPosition_).manhattanLength() <= kClickSlop;
    const Qt::MouseButton button = pressButton_;
    pressButton_ = Qt::NoButton;
    draggingLegend_ = false;
    if (button == Qt::RightButton) plot_->selectionRect()->cancel();
    if (!click || panning_) return;
    if (button == Qt::RightButton) {
        QMenu* menu = contextMenu();
        menu->popup(plot_->mapToGlobal(event->pos()));
        // Typing goes into the column search at once.
        if (menu->actions().contains(pickerAction_)) {
            menu->setActiveAction(pickerAction_);
            picker_->searchBox()->setFocus(Qt::PopupFocusReason);
        }
        return;
    }
    if (button != Qt::LeftButton) return;
    // Clicks on the legend toggle series; they select nothing.
    if (plot_->legend->visible() && plot_->legend->selectTest(event->pos(), false) >= 0) return;
    const int row = rowAt(event->pos());
    if (row >= 0) emit rowClicked(row);
}

void ChartWindow::legendClicked(QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
    auto* plItem = qobject_cast<QCPPlottableLegendItem*>(item);
    if (!plItem) return;
    QCPAbstractPlottable* p = plItem->plottable();
    p->setVisible(!p->visible());
    plItem->setTextColor(p->visible() ? Qt::black : QColor(160, 160, 160));
    plot_->replot();
}

StoredPlacement ChartWindow::placement() const {
    StoredPlacement p;
    p.geometry = WindowFrame::of(this);
    const bool maximized = isVisible() ? isMaximized() : maximized_;
    p.state = !wanted_    ? StoredPlacement::State::Minimized
              : maximized ? StoredPlacement::State::Maximized
                          : StoredPlacement::State::Normal;
    p.contentVisible = !plot_->isHidden();
    return p;
}

void ChartWindow::applyPlacement(const StoredPlacement& p) {
    WindowFrame::place(this, p.geometry);
    wanted_ = p.state != StoredPlacement::State::Minimized;
    maximized_ = p.state == StoredPlacement::State::Maximized;
    plot_->setVisible(p.contentVisible);
}

void ChartWindow::showChart() {
    wanted_ = true;
    // Only a window that is not mapped gets a new state: the X11 window state of a mapped
    // window is the window manager's, and setting it there leaves the window unpainted.
    if (isMinimized()) {
        if (isVisible()) hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    if (maximized_)
        showMaximized();
    else
        show();
}

void ChartWindow::hideChart() {
    wanted_ = false;
    if (isVisible()) maximized_ = isMaximized();
    hide();
}

void ChartWindow::ownerRestored() {
    if (!wanted_ || closingAllowed_) return;
    if (!isVisible() || isMinimized()) showChart();
}

void ChartWindow::setUserColumns(const std::vector<UserColumn>& columns) {
    userChart_ = true;
    userColumns_ = columns;
    rebuildUserMenu();
}

void ChartWindow::rebuildUserMenu() {
    if (!picker_) {
        picker_ = new ColumnPicker;
        pickerAction_ = new QWidgetAction(this);
        pickerAction_->setDefaultWidget(picker_);  // the action owns it
        connect(picker_, &ColumnPicker::chosen, this, [this](const QString& name) {
            if (contextMenu_) contextMenu_->close();
            for (const UserColumn& c : userColumns_)
                if (QString::fromStdString(c.name) == name) {
                    emit userSeriesRequested(name, c.field);
                    return;
                }
        });
    }
    QStringList names;
    for (const UserColumn& c : userColumns_) {
        // A column on the chart is offered to remove instead.
        if (std::none_of(series_.begin(), series_.end(),
                         [&c](const auto& s) { return s->title == c.name; }))
            names << QString::fromStdString(c.name);
    }
    picker_->setColumns(names);
    hint_->setVisible(series_.empty());
}

void ChartWindow::closeEvent(QCloseEvent* event) {
    if (closingAllowed_) {
        event->accept();
        return;
    }
    event->ignore();
    hideChart();
}

void ChartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        resetZoom();
        emit zoomResetChosen();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChartWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // A chart minimized on its own is hidden, as closing it would. One minimized with its
    // owner stays as it is and comes back with it; the owner's state may arrive a moment later.
    QTimer::singleShot(100, this, [this] {
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (isMinimized() && isVisible() && !(owner && owner->isMinimized())) hideChart();
    });
}

}  // namespace ts
