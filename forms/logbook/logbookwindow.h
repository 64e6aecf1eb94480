#pragma once
// "File > Logbook...": the folders the logbook scans (kept in the settings), its flights in a
// table to sort and filter, the totals per airframe and per pilot, and the flagged trends, a
// small chart each. The scan runs off the GUI thread with its progress and Cancel; the table
// shows the flights known so far meanwhile. A double-click opens a flight in the main window;
// 2 to 4 flights chosen can be compared there.
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "logbookflight.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QVBoxLayout;

namespace ts {

class CheckSettings;
class ErrorCodeTexts;
class FlightsModel;
class LogbookScanJob;
class SettingsStore;
class TrendPlot;
class UserDialogs;

class LogbookWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxCompared = 4;

    // Everything outlives the window; `dbPath` is the logbook's database.
    LogbookWindow(std::string dbPath, SettingsStore& settings, UserDialogs& dialogs,
                  const CheckSettings& checks, const ErrorCodeTexts& errorCodes,
                  QWidget* parent = nullptr);
    ~LogbookWindow() override;

    // Shows the window and scans the kept folders.
    void open();
    void addFolder(const QString& folder);
    void removeFolder(int index);
    QStringList folders() const { return folders_; }
    // Scans the folders; false while a scan runs.
    bool scan();
    void cancelScan();
    bool scanning() const;

    // The logs of the flights chosen in the table, in the table's order.
    QStringList selectedLogs() const;

    FlightsModel* model() const { return model_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    QTableView* table() const { return table_; }
    QLineEdit* filter() const { return filter_; }
    QTableWidget* airframeTotals() const { return airframeTotals_; }
    QTableWidget* pilotTotals() const { return pilotTotals_; }
    QTabWidget* tabs() const { return tabs_; }
    const std::vector<TrendPlot*>& trendPlots() const { return trendPlots_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* compareButton() const { return compare_; }
    QLabel* statusLabel() const { return status_; }

  signals:
    void openRequested(const QString& path);
    void compareRequested(const QStringList& paths);
    // After every scan, cancelled or not.
    void scanFinished();

  private:
    void showFlights(const std::vector<LogbookFlight>& flights);
    void scanDone();
    void showTotals();
    void showTrends();
    void saveFolders();
    void updateCompare();

    std::string dbPath_;
    SettingsStore& settings_;
    UserDialogs& dialogs_;
    const CheckSettings& checks_;
    QStringList folders_;
    std::unique_ptr<LogbookScanJob> job_;
    FlightsModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QListWidget* folderList_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* compare_ = nullptr;
    QTableWidget* airframeTotals_ = nullptr;
    QTableWidget* pilotTotals_ = nullptr;
    QVBoxLayout* trendColumn_ = nullptr;
    QLabel* noTrends_ = nullptr;
    std::vector<TrendPlot*> trendPlots_;
};

}  // namespace ts
