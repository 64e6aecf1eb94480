#pragma once
// The main window: menus, the log table, start-up work, loads and row navigation.
// Charts and the map view hook in through the protected hooks and rowSelected().
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "chartseries.h"
#include "errorcodetexts.h"
#include "headerhints.h"
#include "loadjob.h"
#include "logpipeline.h"
#include "mainmenus.h"
#include "settingsstore.h"
#include "userdialogs.h"
#include "version.h"

class QProgressBar;
class QPushButton;
class QShortcut;

namespace ts {

class ChartWindow;
class ChartWindows;
class FaultListDock;
class FileInfoWindow;
class MainStatusBar;
class RecentFiles;
class LogTableModel;
class LogTableView;
class PhotoLogDialog;
class MapView;
class ReplayBar;

struct MainWindowSetup {
    QStringList arguments;                    // the command line without the program
    std::unique_ptr<SettingsStore> settings;  // null: the user's settings
    std::unique_ptr<UserDialogs> dialogs;     // null: real message boxes and file dialogs
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "TrackScope2 V" TS_VERSION;
    static constexpr int kProgressBarHeight = 17;

    explicit MainWindow(MainWindowSetup setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The shown log stays until the new one is loaded and charted; a load that fails or is
    // cancelled leaves the window as it was.
    void LoadGpxFile(const QString& path);
    // Stops a running load (Escape, the Cancel button, closing the window).
    void cancelLoad();
    // The one way to change the selected row; column -1 keeps the table's current column.
    // Any call but the replay's own pauses the replay.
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
    void showAbout();
    void ShowAllCharts();
    void tileCharts();
    // Where dialogs and message boxes belong, so they open above every window of the program.
    QWidget* dialogParent();
    void HideAllCharts();
    ChartWindows* chartWindows() const { return charts_; }
    const QStringList& chartFileList() const { return chartFiles_; }
    void openInGoogleEarth();
    // "Google Maps View": on draws the current track, off hides the window.
    void toggleMapView();

    int selectedRow() const { return selectedRow_; }
    QString currentFileName() const { return currentFile_; }
    bool loading() const { return job_ && job_->running(); }
    const LoadJob& loadJob() const { return *job_; }
    bool checksumTestEnabled() const { return checksumSwitch_; }
    const LoadedLog& loadedLog() const { return log_; }
    const MainMenus& menus() const { return menus_; }
    LogTableView* tableView() const { return table_; }
    LogTableModel* tableModel() const { return model_; }
    FileInfoWindow* infoWindow() const { return info_; }
    FaultListDock* faultList() const { return faults_; }
    PhotoLogDialog* photoLogDialog() const { return photoLog_; }
    MapView* mapView() const { return map_; }
    ReplayBar* replayBar() const { return replay_; }
    QProgressBar* progressBar() const { return progress_; }
    MainStatusBar* status() const { return status_.get(); }
    RecentFiles* recentFiles() const { return recent_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  signals:
    // After every change of the selected row; chart cursors follow it.
    void rowSelected(int row);
    void startupFinished();
    void loadFinished(bool ok);
    void chartsBuilt();

  protected:
    // Hooks of the map window, called where a load and a selection need them.
    virtual void RefreshMapView();
    virtual void ShowMarkerAt(int row);

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void runStartup();
    void buildLayout();
    void connectMenus();
    // "Charts > X axis" and "Link zoom", from the settings and back.
    void connectChartView();
    void setXAxisMode(XAxisMode mode);
    void applyXAxis();
    // The replay bar: its speed from the settings and back, its steps, the Space key.
    void connectReplay();
    void selectReplayRow(int row);
    void setInitialPlacement();
    void applySettings(const MainWindowSettings& settings);
    MainWindowSettings currentSettings() const;
    void saveSettings();

    void takeMissingFilePath();
    // What the window shows of each state of a load or chart build.
    void loadStateChanged(LoadJob::State state);
    void showLoadStarted();
    void endFailedLoad(LoadJob::State state);
    void takeCharts();
    void finishLoad();
    void endChartBuild();
    QString logTitle() const;
    void startCharts(const QString& definitionFile, bool replaceShown);
    void BuildChartFileList();
    void currentCellMoved(int row, int column);
    void updateStatus();
    QString logFolder() const;
    void adopt(LoadedLog&& loaded);
    void reportChecksum();
    void setLoadRunning(bool running);
    // The map's part of rebuilding the charts: a fresh, empty track while the map is on.
    void beginMapTrack();

    MainMenus menus_;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QShortcut* cancelKey_ = nullptr;
    LogTableModel* model_ = nullptr;
    LogTableView* table_ = nullptr;
    ReplayBar* replay_ = nullptr;
    bool replayStepping_ = false;  // the replay's own SelectRow, which must not pause it
    FileInfoWindow* info_ = nullptr;
    FaultListDock* faults_ = nullptr;
    ChartViewSettings chartView_;
    static constexpr int kFaultListWidth = 460;
    bool faultListSized_ = false;
    PhotoLogDialog* photoLog_ = nullptr;
    MapView* map_ = nullptr;
    LoadJob* job_ = nullptr;
    std::unique_ptr<MainStatusBar> status_;
    RecentFiles* recent_ = nullptr;
    bool movingCurrentCell_ = false;  // SelectRow moves the current cell itself
    ChartWindows* charts_ = nullptr;
    QStringList chartFiles_;

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<UserDialogs> dialogs_;
    QStringList arguments_;

    LoadedLog log_;
    ErrorCodeTexts errorCodes_;
    HeaderHints headerHints_;
    QString googleEarthCommand_;
    QString currentFile_;
    int selectedRow_ = -1;
    bool checksumSwitch_ = false;
    quint16 checksumSeed_ = 0;
    bool startupScheduled_ = false;
    bool startupDone_ = false;
    bool settingsSaved_ = false;
};

}  // namespace ts
