#pragma once
// A chart as a picture: PNG, or SVG and PDF whose lines stay vectors and whose texts stay text.
// The chart window's menu and the tool's plot command both draw through here.
#include <QImage>
#include <QString>
#include <optional>

class QCustomPlot;

namespace ts {

class LogTable;

// What an image for a report shows above the chart: its title and the log it comes from. An
// empty heading draws none, so the image is the chart as the screen shows it.
struct ChartHeading {
    QString title;  // the chart's name
    QString log;    // ChartLogText
    bool empty() const { return title.isEmpty() && log.isEmpty(); }
};

// The log's file name and the date of its first dated "time" cell: "flight.gpx, 2026-05-14";
// the name alone when no cell has a date.
QString ChartLogText(const LogTable& table, const QString& logPath);

enum class ChartImageFormat { Png, Svg, Pdf };

// By the file name's suffix, in any letter case; none for any other suffix.
std::optional<ChartImageFormat> ChartImageFormatOf(const QString& path);
const char* ChartImageSuffix(ChartImageFormat format);
// The file dialog's filters, PNG first.
QString ChartImageFilters();

// A chart name as a file name: every character but letters, digits, '-' and '_' becomes '_'.
QString ChartFileStem(const QString& chartName);

// The plot laid out at width x height, as the screen shows it, with the heading above; a PNG
// has `scale` pixels for each (a screen's device pixel ratio), the vector files keep the size.
QImage ChartPicture(QCustomPlot* plot, int width, int height, const ChartHeading& heading = {},
                    double scale = 1);

// Writes the plot at width x height in the format of the path's suffix, whole or not at all.
// Empty on success, else the error text naming the file.
QString SaveChartImage(QCustomPlot* plot, const QString& path, int width, int height,
                       const ChartHeading& heading = {}, double scale = 1);

}  // namespace ts
