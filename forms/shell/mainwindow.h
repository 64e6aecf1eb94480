#pragma once
// The main window: a shell over parts that each own one job. ShownLog holds the log and its
// load, RowSelection the selected row; TableLink, ChartLink and MapLink give the table, the
// charts and the map what they show of those, LoadProgress shows a load under way. The shell
// lays out the views, connects them, derives the menus' states and turns what the parts report
// into titles and message boxes. A new view follows selection() and shownLog().
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "loadjob.h"
#include "loadprogress.h"
#include "logpipeline.h"
#include "mainmenus.h"
#include "rowselection.h"
#include "settingsstore.h"
#include "shownlog.h"
#include "userdialogs.h"
#include "version.h"

class QProgressBar;
class QPushButton;

namespace ts {

class ChartLink;
class CompareLink;
class LogbookActions;
class ChartWindow;
class ChartWindows;
class FaultListDock;
class FileInfoWindow;
class GoogleEarthLink;
class HelpActions;
class FlightCheckDock;
class ReportExport;
class LoadProgress;
class MainStatusBar;
class MapLink;
class RecentFiles;
class LogTableModel;
class LogTableView;
class PhotoLogDialog;
class MapView;
class ReplayBar;
class TableLink;

struct MainWindowSetup {
    QStringList arguments;                    // the command line without the program
    std::unique_ptr<SettingsStore> settings;  // null: the user's settings
    std::unique_ptr<UserDialogs> dialogs;     // null: real message boxes and file dialogs
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "TrackScope2 V" TS_VERSION;

    explicit MainWindow(MainWindowSetup setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The shown log stays until the new one is loaded and charted; a load that fails or is
    // cancelled leaves the window as it was.
    void LoadGpxFile(const QString& path);
    // Stops a running load (Escape, the Cancel button, closing the window).
    void cancelLoad();
    // Selects a row as the window's own command; column -1 keeps the current column. The
    // views select through selection() with their own origin.
    void SelectRow(int row, int column);
    void selectPreviousError();
    void selectNextError();

    void openLog();
    void saveTableAsCsv();
    void showFileInfo();
    void openInEditor();
    void exitProgram();
    void setParseData();
    void createPhotoLog();

    // Charts of the default definition file for the shown log, built off the GUI thread; they
    // replace the windows on screen once they are up.
    void ReloadCharts();
    // Adds the charts of one definition file to the windows already open.
    void LoadChartFile(const QString& path);
    void LoadDefaultCharts();
    ChartWindow* addUserChart();
    // Ctrl+G: a point number or a time of day.
    void goTo();
    void reloadLog();
    void ShowAllCharts();
    void tileCharts();
    // Where dialogs and message boxes belong, so they open above every window of the program.
    QWidget* dialogParent();
    void HideAllCharts();
    ChartWindows* chartWindows() const { return charts_; }
    const QStringList& chartFileList() const;

    RowSelection& selection() { return selection_; }
    ShownLog& shownLog() { return shown_; }
    MapLink* mapLink() const { return mapLink_; }

    int selectedRow() const { return selection_.row(); }
    QString currentFileName() const { return shown_.path(); }
    bool loading() const { return shown_.running(); }
    const LoadJob& loadJob() const { return shown_.job(); }
    bool checksumTestEnabled() const { return shown_.checksumTest(); }
    const LoadedLog& loadedLog() const { return shown_.log(); }
    const MainMenus& menus() const { return menus_; }
    MainMenus& menus() { return menus_; }
    LogTableView* tableView() const { return table_; }
    LogTableModel* tableModel() const { return model_; }
    FileInfoWindow* infoWindow() const { return info_; }
    FaultListDock* faultList() const { return faults_; }
    FlightCheckDock* flightCheck() const { return checks_; }
    PhotoLogDialog* photoLogDialog() const { return photoLog_; }
    MapView* mapView() const { return map_; }
    ReplayBar* replayBar() const { return replay_; }
    QProgressBar* progressBar() const { return progress_->bar(); }
    MainStatusBar* status() const { return status_.get(); }
    RecentFiles* recentFiles() const { return recent_; }
    HelpActions* help() const { return help_; }
    GoogleEarthLink* googleEarth() const { return earth_; }
    CompareLink* compareLink() const { return compare_; }
    LogbookActions* logbook() const { return logbook_; }
    QPushButton* cancelButton() const { return progress_->cancelButton(); }

  signals:
    // After every change of the selected row.
    void rowSelected(int row);
    void startupFinished();
    void loadFinished(bool ok);
    void chartsBuilt();

  protected:
    // Where a load draws the map: after the charts, before the statistics.
    virtual void RefreshMapView();

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Waiting -> Scheduled (shown) -> Done (settings read, arguments taken) -> Saved.
    enum class Startup { Waiting, Scheduled, Done, Saved };

    void runStartup();
    void buildLayout();
    void connectMenus();
    void connectSelection();
    void connectShownLog();
    // The replay bar's speed from the settings and back, and the Space key.
    void connectReplay();
    void setInitialPlacement();
    void applySettings(const MainWindowSettings& settings);
    MainWindowSettings currentSettings() const;
    void saveSettings();
    // Every menu item's and the replay's enabled state, from the load, the log and start-up.
    void updateActions();

    // What the window shows of each state of a load or chart build.
    void loadStateChanged(LoadJob::State state);
    void endFailedLoad(LoadJob::State state);
    void takeCharts();
    void finishLoad();
    void logAboutToChange();
    void logChanged();
    QString logTitle() const;
    // Prev and Next.
    void stepToFault(bool next);
    // Where the selected row is, in the status bar and the fault list.
    void updateStatus();
    // The shown log's folder, else the last log's.
    QString logFolder() const;
    void reportChecksum();

    MainMenus menus_;
    ShownLog shown_;
    RowSelection selection_;
    LoadProgress* progress_ = nullptr;
    LogTableModel* model_ = nullptr;
    LogTableView* table_ = nullptr;
    TableLink* tableLink_ = nullptr;
    ReplayBar* replay_ = nullptr;
    FileInfoWindow* info_ = nullptr;
    FaultListDock* faults_ = nullptr;
    FlightCheckDock* checks_ = nullptr;
    static constexpr int kFaultListWidth = 460;
    bool faultListSized_ = false;
    PhotoLogDialog* photoLog_ = nullptr;
    MapView* map_ = nullptr;
    MapLink* mapLink_ = nullptr;
    std::unique_ptr<MainStatusBar> status_;
    RecentFiles* recent_ = nullptr;
    HelpActions* help_ = nullptr;
    GoogleEarthLink* earth_ = nullptr;
    ReportExport* report_ = nullptr;
    ChartWindows* charts_ = nullptr;
    ChartLink* chartLink_ = nullptr;
    CompareLink* compare_ = nullptr;
    LogbookActions* logbook_ = nullptr;

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<UserDialogs> dialogs_;
    QStringList arguments_;

    Startup startup_ = Startup::Waiting;
};

}  // namespace ts
