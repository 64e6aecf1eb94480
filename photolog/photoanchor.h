#pragma once
// The anchor of a photo run: the log-table row at which the chosen photo was taken, found
// by row number, by GPS time of day, or by the difference between file time and GPS time.
#include <optional>
#include <string_view>

#include "logtable.h"

namespace ts {

// The date both time pickers keep; only their time of day is shown and edited.
double PickerDate();

// By row: the time of day in the row's "time" cell. None when there is no "time" column,
// no such row, or the text is not a time.
std::optional<double> AnchorTimeOfRow(const LogTable& table, int row);

// The first row whose "time" text holds `timeOfDayText`; 0 when none.
int FindRowWithTime(const LogTable& table, std::string_view timeOfDayText);

// By GPS time: the first row holding the time of day of `gpsTime`; 0 when none.
int FindAnchorByTime(const LogTable& table, double gpsTime);

// By difference: the GPS time of day is the file time's plus or minus the difference. The
// difference is a duration: only its time of day counts, whatever date its picker carries, so
// a camera dated before that date (an unset clock says 2000) is found as any other.
double DiffTarget(double fileTime, double diff, bool positive);
int FindAnchorByDiff(const LogTable& table, double fileTime, double diff, bool positive);

// The sign and difference that lead from a photo's file time to a GPS time, by their times
// of day the shorter way round: "+" when the GPS time is later, the difference its duration
// (under 12 hours, as a time of day).
struct TimeDiff {
    bool positive = true;
    double diff = 0;
};
TimeDiff DiffBetween(double fileTime, double gpsTime);

}  // namespace ts
