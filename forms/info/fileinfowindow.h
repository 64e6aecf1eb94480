#pragma once
// "GPX-Info": firmware text, the information lines of the last load and the minimum and
// maximum of the key columns. Closing only hides it.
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
                   int errorCount);
    FlightSection* flightSection() const { return flight_; }
    void setInformation(const std::vector<std::string>& lines);
    // Rows grow to fit the statistics, whenever the window was first shown.
    void setStatistics(const std::vector<ColumnStatistic>& stats);

    QString firmwareText() const;
    QString informationText() const;
    QTableWidget* statisticsTable() const { return table_; }

    void selectRowOfStatistic(int row, int column);

  signals:
    // A selection of that row, the current column kept.
    void selectRowRequested(int row);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The table's header row and a row per statistic, the first time the window shows.
    void layOutTable();
    void ensureRows(int statisticCount);

    QLabel* firmware_;
    FlightSection* flight_;
    QPlainTextEdit* information_;
    QTableWidget* table_;
    std::vector<ColumnStatistic> stats_;
    bool laidOut_ = false;
};

}  // namespace ts
