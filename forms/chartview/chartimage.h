#pragma once
// A chart as a picture: PNG, or SVG and PDF whose lines stay vectors and whose texts stay text.
// The chart window's menu and the tool's plot command both draw through here.
#include <QImage>
#include <QString>
#include <optional>

class QCustomPlot;

namespace ts {

enum class ChartImageFormat { Png, Svg, Pdf };

// By the file name's suffix, in any letter case; none for any other suffix.
std::optional<ChartImageFormat> ChartImageFormatOf(const QString& path);
const char* ChartImageSuffix(ChartImageFormat format);
// The file dialog's filters, PNG first.
QString ChartImageFilters();

// A chart name as a file name: every character but letters, digits, '-' and '_' becomes '_'.
QString ChartFileStem(const QString& chartName);

// The plot drawn at width x height pixels, as the screen shows it.
QImage ChartPicture(QCustomPlot* plot, int width, int height);

// Writes the plot at width x height in the format of the path's suffix, whole or not at all.
// Empty on success, else the error text naming the file.
QString SaveChartImage(QCustomPlot* plot, const QString& path, int width, int height);

}  // namespace ts
