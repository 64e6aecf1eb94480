/*
 * Serves a vector of logbook flights to Qt's views as a flat, read-only table. setFlights() swaps
 * in a whole new vector inside a model reset, and from then on rowCount() and data() read only
 * that vector. data() first builds the cell's text and then answers by role, with text, path,
 * colour, alignment or a sort key. The sort key is kept apart from the text so that a proxy can
 * order numbers by value.
 */
#include "flightsmodel.h"

#include <QFileInfo>

#include "checkstyle.h"
#include "numbertext.h"

namespace ts {
namespace {

// A missing value gives an empty string, so the cell stays blank and can't be mistaken for a
// measured 0.
QString Fixed(std::optional<double> v, int decimals) {
    return v ? QString::fromStdString(CommaFixedText(*v, decimals)) : QString();
}

// The -1 puts missing values below 0, so ascending order of missing, 0 and 12.5 compares -1, 0 and
// 12.5.
QVariant Number(std::optional<double> v) { return v ? QVariant(*v) : QVariant(-1.0); }

}  // namespace

void FlightsModel::setFlights(std::vector<LogbookFlight> flights) {
    // The vector may change only between these two calls. The reset makes views drop their
    // selection, so a caller that wants to keep it must restore it.
    beginResetModel();
    flights_ = std::move(flights);
    endResetModel();
}

int FlightsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(flights_.size());
}

int FlightsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FlightsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[kColumns] = {
        "Log",          "Start",          "Pilot",          "Airframe", "Flight time",
        "Distance (m)", "Max height (m)", "Capacity (mAh)", "Verdict"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

QVariant FlightsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LogbookFlight& f = flights_[static_cast<size_t>(index.row())];
    // Built for whichever role is asked, since both the display and the sort branch use it. An
    // unknown column falls through to an empty string.
    const QString text = [&]() -> QString {
        switch (index.column()) {
            case Log:
                return QFileInfo(QString::fromStdString(f.path)).fileName();
            case Start:
                return QString::fromStdString(f.start);
            case Pilot:
                return QString::fromStdString(f.pilot);
            case Airframe:
                return QString::fromStdString(f.airframe());
            case FlightTime:
                return f.flightTime ? QString::fromStdString(DurationText(*f.flightTime))
                                    : QString();
            case Distance:
                return Fixed(f.trackLength, 0);
            case MaxHeight:
                return Fixed(f.maxHeight, 1);
            case Capacity:
                return Fixed(f.capacityUsed, 0);
            case Verdict:
                return QString::fromLatin1(OverallVerdictName(f.verdict));
        }
        return {};
    }();
    switch (role) {
        case Qt::DisplayRole:
            return text;
        case Qt::ToolTipRole:
            return index.column() == Log ? QString::fromStdString(f.path) : QVariant();
        case kPathRole:
            return QString::fromStdString(f.path);
        case Qt::ForegroundRole:
            if (index.column() == Verdict) return OverallVerdictColour(f.verdict);
            return {};
        case Qt::TextAlignmentRole:
            // This range test relies on the enum keeping the numeric columns side by side, from
            // FlightTime to Capacity.
            if (index.column() >= FlightTime && index.column() <= Capacity)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case kSortRole:
            switch (index.column()) {
                case FlightTime:
                    return Number(f.flightTime);
                case Distance:
                    return Number(f.trackLength);
                case MaxHeight:
                    return Number(f.maxHeight);
                case Capacity:
                    return Number(f.capacityUsed);
                case Verdict:
                    // Verdicts sort by their enum value, not by their displayed name.
                    return static_cast<int>(f.verdict);
                case Log:
                    // Lower case makes the order ignore case: "a.gpx" comes before "B.gpx".
                    return text.toLower();
                default:
                    return text;
            }
    }
    return {};
}

}  // namespace ts
