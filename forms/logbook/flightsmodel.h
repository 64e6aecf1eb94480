#pragma once
// The logbook's flights as a table for the window: a row a flight in time order, numbers sorted
// as numbers (Qt::UserRole), the verdict in its colour.
#include <QAbstractTableModel>
#include <vector>

#include "logbookflight.h"

namespace ts {

class FlightsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Log, Start, Pilot, Airframe, FlightTime, Distance, MaxHeight, Capacity, Verdict };
    static constexpr int kColumns = Verdict + 1;
    // What the proxy sorts by: numbers as numbers, a missing value first.
    static constexpr int kSortRole = Qt::UserRole;
    // The flight's log path.
    static constexpr int kPathRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setFlights(std::vector<LogbookFlight> flights);
    const std::vector<LogbookFlight>& flights() const { return flights_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<LogbookFlight> flights_;
};

}  // namespace ts
