#pragma once
// How the window shows the flight check: the verdicts' colours, readable on a light and on a
// dark palette, their words, and where a check's result leads in the table.
#include <QColor>
#include <QPalette>
#include <QString>

#include "flightcheck.h"

namespace ts {

// Green, amber, red (blue for info, grey for none): dark shades on a light window, light
// shades on a dark one.
QColor VerdictColour(CheckVerdict verdict, const QPalette& palette = QPalette());
// The overall verdict's colour: `none` and `info` count as passed, as in its words.
QColor OverallVerdictColour(CheckVerdict worst, const QPalette& palette = QPalette());
QString OverallVerdictWords(CheckVerdict worst);
// "3,55 V", "93,3 %", "2": the value with the decimals its unit needs; empty without one.
QString CheckValueText(const CheckResult& result);

// The table column of the column the check judged; -1: none.
int CheckColumn(const LogTable& table, const CheckResult& result);
// The row a jump to the result selects: its worst point, else the first of its stretch;
// 0: none.
int CheckRow(const CheckResult& result);

}  // namespace ts
