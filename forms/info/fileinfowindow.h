#pragma once
// "GPX-Info": the flight check's verdict and what it found, the firmware text, the flight,
// the information lines of the last load and the minimum and maximum of the key columns.
// Closing only hides it.
#include <QWidget>
#include <string>
#include <vector>

#include "columnstatistics.h"
#include "flightsummary.h"
#include "logpipeline.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace ts {

class FlightSection;

class FileInfoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit FileInfoWindow(QWidget* parent = nullptr);

    // Everything it shows of a loaded log and its file.
    void showLog(const QString& path, const LoadedLog& log);
    void setFirmware(const QString& text);
    // The "Flight" section above the information lines; `errorCount` is the count of its
    // "errors found" line. Without a summary the section is empty.
    void setFlight(const QString& path, const FlightSummary* summary, const LogTable& table,
                   int errorCount, const FlightCheck* check = nullptr);
    // At the top: the overall verdict in its colour and a line for each check that warns or
    // fails, the worst first, each leading to its point. Without a check: nothing.
    void setCheck(const FlightCheck* check, const LogTable& table);
    QLabel* verdictLabel() const { return verdict_; }
    FlightSection* flightSection() const { return flight_; }
    void setInformation(const std::vector<std::string>& lines);
    // Rows grow to fit the statistics, whenever the window was first shown.
    void setStatistics(const std::vector<ColumnStatistic>& stats);

    QString firmwareText() const;
    QString informationText() const;
    QTableWidget* statisticsTable() const { return table_; }

    void selectRowOfStatistic(int row, int column);

  signals:
    // A selection of that row and column (-1: the current column kept).
    void selectRowRequested(int row, int column);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The table's header row and a row per statistic, the first time the window shows.
    void layOutTable();
    void ensureRows(int statisticCount);

    QLabel* verdict_;
    QLabel* firmware_;
    FlightSection* flight_;
    QPlainTextEdit* information_;
    QTableWidget* table_;
    std::vector<ColumnStatistic> stats_;
    bool laidOut_ = false;
};

}  // namespace ts
