#pragma once
// The "Flight" section of the information window: the flight summary of the shown log, each
// figure a link that selects its point, and the last known position to copy.
#include <QTextBrowser>
#include <optional>

#include "flightsummary.h"

namespace ts {

class FlightSection : public QTextBrowser {
    Q_OBJECT
  public:
    explicit FlightSection(QWidget* parent = nullptr);

    // `errorCount`: the count of the "errors found" line, said beside the listed faults.
    void showFlight(const QString& path, const FlightSummary& summary, const LogTable& table,
                    int errorCount);
    void clearFlight();

    // "lat, lon" with seven decimals and a decimal point, as maps take it; empty without one.
    QString lastPositionText() const { return lastPosition_; }
    void copyLastPosition();

  signals:
    void rowRequested(int row);
    void lastPositionCopied(const QString& text);

  private:
    void followLink(const QUrl& link);

    QString lastPosition_;
};

}  // namespace ts
