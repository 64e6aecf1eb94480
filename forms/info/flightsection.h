#pragma once
// The "Flight" section of the information window: the flight summary of the shown log and the
// battery in a pilot's terms, each figure a link that selects its point in the column it
// comes from, and the last known position to copy.
#include <QTextBrowser>
#include <QUrl>
#include <optional>

#include "flightcheck.h"
#include "flightsummary.h"

namespace ts {

// A link that selects `row` in table column `column` (-1: the current column), as the
// information window's sections write them, and what it selects (none: no such link).
QString RowLink(int row, int column, const QString& text);
std::optional<std::pair<int, int>> RowLinkTarget(const QUrl& link);

class FlightSection : public QTextBrowser {
    Q_OBJECT
  public:
    explicit FlightSection(QWidget* parent = nullptr);

    // `errorCount`: the count of the "errors found" line, said beside the listed faults;
    // `check`, when the load checked the flight, gives the battery's lines.
    void showFlight(const QString& path, const FlightSummary& summary, const LogTable& table,
                    int errorCount, const FlightCheck* check = nullptr);
    void clearFlight();

    // "lat, lon" with seven decimals and a decimal point, as maps take it; empty without one.
    QString lastPositionText() const { return lastPosition_; }
    void copyLastPosition();

  signals:
    void rowRequested(int row, int column);
    void lastPositionCopied(const QString& text);

  private:
    void followLink(const QUrl& link);

    QString lastPosition_;
};

}  // namespace ts
