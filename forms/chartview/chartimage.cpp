#include "chartimage.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "atomicfile.h"

namespace ts {
namespace {

// The plot's own texts are laid out for the screen; the vector files get the same resolution,
// so a text takes the room there that it takes on the screen.
int ScreenDpi(const QCustomPlot* plot) {
    return plot->logicalDpiX() > 0 ? plot->logicalDpiX() : 96;
}

QString Title(const QCustomPlot* plot) { return plot->window()->windowTitle(); }

bool DrawVectors(QCustomPlot* plot, QPaintDevice* device, int width, int height) {
    QCPPainter painter;
    if (!painter.begin(device)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setWindow(0, 0, width, height);
    plot->toPainter(&painter, width, height);
    return painter.end();
}

std::optional<QByteArray> PngBytes(QCustomPlot* plot, int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ChartPicture(plot, width, height).save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> SvgBytes(QCustomPlot* plot, int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(ScreenDpi(plot));
    svg.setTitle(Title(plot));
    if (!DrawVectors(plot, &svg, width, height)) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> PdfBytes(QCustomPlot* plot, int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        const double points = 72.0 / ScreenDpi(plot);
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(width * points, height * points),
                                                QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(ScreenDpi(plot));
        pdf.setCreator(QStringLiteral("TrackScope2"));
        pdf.setTitle(Title(plot));
        if (!DrawVectors(plot, &pdf, width, height)) return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<ChartImageFormat> ChartImageFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (ChartImageFormat f : {ChartImageFormat::Png, ChartImageFormat::Svg, ChartImageFormat::Pdf})
        if (suffix == QLatin1String(ChartImageSuffix(f))) return f;
    return std::nullopt;
}

const char* ChartImageSuffix(ChartImageFormat format) {
    switch (format) {
        case ChartImageFormat::Svg:
            return "svg";
        case ChartImageFormat::Pdf:
            return "pdf";
        case ChartImageFormat::Png:
            break;
    }
    return "png";
}

QString ChartImageFilters() {
    return QStringLiteral("PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf)");
}

QString ChartFileStem(const QString& chartName) {
    QString stem;
    for (const char32_t c : chartName.toUcs4()) {
        const bool keep = QChar::isLetter(c) || QChar::isDigit(c) || c == U'-' || c == U'_';
        stem += keep ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
    }
    return stem.isEmpty() ? QStringLiteral("_") : stem;
}

QImage ChartPicture(QCustomPlot* plot, int width, int height) {
    return plot->toPixmap(width, height).toImage();
}

QString SaveChartImage(QCustomPlot* plot, const QString& path, int width, int height) {
    const std::optional<ChartImageFormat> format = ChartImageFormatOf(path);
    if (!format)
        return path +
               QStringLiteral(": unknown image type; the name must end in .png, .svg or .pdf");
    if (width < 1 || height < 1) return path + QStringLiteral(": the chart has no size to draw");
    const std::optional<QByteArray> bytes =
        *format == ChartImageFormat::Svg   ? SvgBytes(plot, width, height)
        : *format == ChartImageFormat::Pdf ? PdfBytes(plot, width, height)
                                           : PngBytes(plot, width, height);
    if (!bytes || bytes->isEmpty()) return path + QStringLiteral(": the chart could not be drawn");
    const std::string error =
        WriteFileAtomically(QFile::encodeName(path).toStdString(), [&](AtomicFile& f) {
            f.write(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
        });
    return QString::fromStdString(error);
}

}  // namespace ts
