#pragma once
// The main window: menus, the log table, start-up work, loads and row navigation.
// Charts and the map view hook in through the protected hooks and rowSelected().
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "errorcodetexts.h"
#include "headerhints.h"
#include "logpipeline.h"
#include "mainmenus.h"
#include "settingsstore.h"
#include "userdialogs.h"

class QProgressBar;

namespace ts {

class FileInfoWindow;
class LoadWorker;
class LogTableModel;
class LogTableView;
class MapView;

struct MainWindowSetup {
    QStringList arguments;                    // the command line without the program
    std::unique_ptr<SettingsStore> settings;  // null: the user's settings
    std::unique_ptr<UserDialogs> dialogs;     // null: real message boxes and file dialogs
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "TrackScope2 V0.74";
    static constexpr int kProgressBarHeight = 17;

    explicit MainWindow(MainWindowSetup setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    void LoadGpxFile(const QString& path);
    // The one way to change the selected row; column -1 keeps the table's current column.
    void SelectRow(int row, int column);
    void selectPreviousError();
    void selectNextError();

    void openLog();
    void saveTableAsCsv();
    void showFileInfo();
    void openInEditor();
    void exitProgram();
    void setParseData();
    void openInGoogleEarth();
    // "Google Maps View": on draws the current track, off hides the window.
    void toggleMapView();

    int selectedRow() const { return selectedRow_; }
    QString currentFileName() const { return currentFile_; }
    bool loading() const;
    bool checksumTestEnabled() const { return checksumSwitch_; }
    const LoadedLog& loadedLog() const { return log_; }
    const MainMenus& menus() const { return menus_; }
    LogTableView* tableView() const { return table_; }
    LogTableModel* tableModel() const { return model_; }
    FileInfoWindow* infoWindow() const { return info_; }
    MapView* mapView() const { return map_; }
    QProgressBar* progressBar() const { return progress_; }

  signals:
    // After every change of the selected row; chart cursors follow it.
    void rowSelected(int row);
    void startupFinished();
    void loadFinished(bool ok);

  protected:
    // Hooks of the chart and map windows, called where a load and a selection need them.
    virtual void ReloadCharts() {}
    virtual void RefreshMapView();
    virtual void ShowMarkerAt(int row);
    virtual void BuildChartFileList() {}
    virtual void ShowAllCharts() {}
    virtual void HideAllCharts() {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void runStartup();
    void buildLayout();
    void connectMenus();
    void setInitialPlacement();
    void applySettings(const MainWindowSettings& settings);
    MainWindowSettings currentSettings() const;
    void saveSettings();

    void resetTable();
    void takeMissingFilePath();
    void finishLoad();
    void adopt(LoadedLog&& loaded);
    void reportChecksum();
    void setLoadRunning(bool running);
    // The map's part of rebuilding the charts: a fresh, empty track while the map is on.
    void beginMapTrack();

    MainMenus menus_;
    QProgressBar* progress_ = nullptr;
    LogTableModel* model_ = nullptr;
    LogTableView* table_ = nullptr;
    FileInfoWindow* info_ = nullptr;
    MapView* map_ = nullptr;
    LoadWorker* worker_ = nullptr;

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
