#pragma once
// What the chart windows get from the shown log and the settings: the charts each load or
// rebuild made, the x axis (its mode and the log's times), linked zoom, the stretches of the
// checks that warn or fail, and the chart files of the data folders in "Select chart files".
#include <QObject>
#include <QStringList>

#include "settingsstore.h"

class QWidget;

namespace ts {

class ChartWindows;
class SettingsStore;
class ShownLog;
struct MainMenus;

class ChartLink : public QObject {
    Q_OBJECT
  public:
    // Everything outlives the link; `window` is the main window the charts tile below.
    ChartLink(ChartWindows& charts, ShownLog& shown, SettingsStore& settings,
              const MainMenus& menus, QWidget* window);

    // "Select chart files": every definition file of the data folders, each adding its charts.
    void buildChartFileMenu();
    const QStringList& chartFiles() const { return chartFiles_; }
    // The charts the job has built, in place of those on screen or beside them.
    void takeCharts();

  signals:
    // A passing note for the status bar.
    void note(const QString& text);

  private:
    void setXAxisMode(XAxisMode mode);
    void applyXAxis();
    void applyCheckBands();

    ChartWindows& charts_;
    ShownLog& shown_;
    SettingsStore& settings_;
    const MainMenus& menus_;
    QWidget* window_;
    ChartViewSettings view_;
    QStringList chartFiles_;
};

}  // namespace ts
