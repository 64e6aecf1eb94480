#include "chartlink.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "chartfiles.h"
#include "chartimage.h"
#include "chartwindows.h"
#include "checkstyle.h"
#include "datafiles.h"
#include "mainmenus.h"
#include "settingsstore.h"
#include "shownlog.h"
#include "windowframe.h"

namespace ts {

ChartLink::ChartLink(ChartWindows& charts, ShownLog& shown, SettingsStore& settings,
                     const MainMenus& menus, QWidget* window)
    : QObject(window),
      charts_(charts),
      shown_(shown),
      settings_(settings),
      menus_(menus),
      window_(window) {
    charts_.setTable(&shown_.table());
    view_ = settings_.loadChartView();
    const std::pair<QAction*, XAxisMode> modes[] = {{menus_.xAxisPoint, XAxisMode::Point},
                                                    {menus_.xAxisFlight, XAxisMode::FlightTime},
                                                    {menus_.xAxisClock, XAxisMode::TimeOfDay}};
    for (const auto& [action, mode] : modes) {
        action->setChecked(mode == view_.xAxis);
        connect(action, &QAction::triggered, this, [this, m = mode] { setXAxisMode(m); });
    }
    menus_.linkZoom->setChecked(view_.linkZoom);
    charts_.setLinkZoom(view_.linkZoom);
    connect(menus_.linkZoom, &QAction::toggled, this, [this](bool on) {
        view_.linkZoom = on;
        charts_.setLinkZoom(on);
        settings_.saveChartView(view_);
        settings_.sync();
    });
    // The times of the row axis are the shown log's; so is the log saved images name.
    connect(&shown_, &ShownLog::logChanged, this, &ChartLink::applyXAxis);
    connect(&shown_, &ShownLog::logChanged, this,
            [this] { charts_.setLogText(ChartLogText(shown_.table(), shown_.path())); });
    connect(&shown_, &ShownLog::logChanged, this, &ChartLink::applyCheckBands);
}

void ChartLink::applyCheckBands() {
    std::vector<ChartBand> bands;
    if (const auto& check = shown_.log().check)
        for (const CheckResult& r : check->checks) {
            const int column = CheckColumn(shown_.table(), r);
            if ((r.verdict != CheckVerdict::Warn && r.verdict != CheckVerdict::Fail) ||
                column < 0 || r.first < 1 || r.last < r.first)
                continue;
            // The charts' plots are white whatever the window's palette.
            QColor colour = VerdictColour(r.verdict, QPalette(Qt::white));
            colour.setAlpha(40);
            bands.push_back({column, r.first, r.last, colour});
        }
    charts_.setBands(std::move(bands));
}

void ChartLink::setXAxisMode(XAxisMode mode) {
    view_.xAxis = mode;
    settings_.saveChartView(view_);
    settings_.sync();
    applyXAxis();
}

void ChartLink::applyXAxis() {
    const LogTable& table = shown_.table();
    std::shared_ptr<const RowTimes> times;
    if (view_.xAxis != XAxisMode::Point) times = RowTimes::FromTable(table);
    charts_.setXAxis(view_.xAxis, times);
    if (view_.xAxis != XAxisMode::Point && !times && table.rowCount() > 1)
        emit note(QStringLiteral("No readable times in this log: the charts show point numbers"));
}

void ChartLink::buildChartFileMenu() {
    for (const std::string& folder : DataFolders())
        for (const std::string& path : ListChartFiles(folder)) {
            const int index = static_cast<int>(chartFiles_.size());
            chartFiles_.push_back(QString::fromStdString(path));
            if (!OfferedInChartMenu(path)) continue;
            QAction* item = menus_.selectChartFiles->addAction(
                QFileInfo(chartFiles_.back()).fileName().replace("&", "&&"));
            connect(item, &QAction::triggered, this,
                    [this, index] { shown_.buildCharts(chartFiles_.at(index), false); });
        }
    menus_.selectChartFiles->menuAction()->setVisible(!menus_.selectChartFiles->isEmpty());
}

void ChartLink::takeCharts() {
    LoadJob& job = shown_.job();
    if (job.replacesCharts()) {
        // The menu's entries point at the windows that go now.
        menus_.rebuildWindowsMenu(
            this, [this] { charts_.showAll(); }, [this] { charts_.hideAll(); },
            [this] { charts_.tile(WindowFrame::of(window_)); });
        charts_.destroyAll();
    }
    charts_.addCharts(job.takeCharts());
    if (!job.chartsLeftOut().isEmpty()) emit note(job.chartsLeftOut());
}

}  // namespace ts
