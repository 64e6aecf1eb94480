#include "chartimage.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <array>

#include "atomicfile.h"
#include "logtable.h"
#include "logtime.h"

namespace ts {
namespace {

// The plot's own texts are laid out for the screen; the vector files get the same resolution,
// so a text takes the room there that it takes on the screen.
int ScreenDpi(const QCustomPlot* plot) {
    return plot->logicalDpiX() > 0 ? plot->logicalDpiX() : 96;
}

QString Title(const QCustomPlot* plot) { return plot->window()->windowTitle(); }

// The heading's rows above the plot while an image is drawn; the plot's layout is as it was
// once the image is done.
class HeadingRows {
  public:
    HeadingRows(QCustomPlot* plot, const ChartHeading& heading) : plot_(plot) {
        if (heading.empty()) return;
        QFont title = plot->font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.3);
        add(heading.title, title);
        add(heading.log, plot->font());
    }
    ~HeadingRows() {
        if (added_ == 0) return;
        for (QCPTextElement* text : texts_) plot_->plotLayout()->remove(text);
        plot_->plotLayout()->simplify();
        // The window's next paint lays the plot out at its own size again.
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
    HeadingRows(const HeadingRows&) = delete;
    HeadingRows& operator=(const HeadingRows&) = delete;

  private:
    void add(const QString& text, const QFont& font) {
        if (text.isEmpty()) return;
        QCPLayoutGrid* layout = plot_->plotLayout();
        layout->insertRow(added_);
        auto* element = new QCPTextElement(plot_, text, font);
        element->setTextColor(Qt::black);
        layout->addElement(added_, 0, element);
        texts_[static_cast<size_t>(added_++)] = element;
    }

    QCustomPlot* plot_;
    std::array<QCPTextElement*, 2> texts_{};
    int added_ = 0;
};

bool DrawVectors(QCustomPlot* plot, QPaintDevice* device, int width, int height) {
    QCPPainter painter;
    if (!painter.begin(device)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setWindow(0, 0, width, height);
    plot->toPainter(&painter, width, height);
    return painter.end();
}

std::optional<QByteArray> PngBytes(QCustomPlot* plot, int width, int height, double scale) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ChartPicture(plot, width, height, {}, scale).save(&buffer, "PNG")) return std::nullopt;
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

QString ChartLogText(const LogTable& table, const QString& logPath) {
    const QString name = QFileInfo(logPath).fileName();
    const int time = table.findColumn("time", 1);
    for (int row = 1; time >= 0 && row < table.rowCount(); ++row) {
        const std::string_view cell = table.cell(time, row);
        const std::optional<LogTime> t = ReadLogTime(cell);
        if (!t || !t->hasDate) continue;
        const std::string_view date = cell.substr(0, cell.find('T'));
        return name + QStringLiteral(", ") +
               QString::fromUtf8(date.data(), static_cast<qsizetype>(date.size()));
    }
    return name;
}

QImage ChartPicture(QCustomPlot* plot, int width, int height, const ChartHeading& heading,
                    double scale) {
    const HeadingRows rows(plot, heading);
    return plot->toPixmap(width, height, scale).toImage();
}

QString SaveChartImage(QCustomPlot* plot, const QString& path, int width, int height,
                       const ChartHeading& heading, double scale) {
    const std::optional<ChartImageFormat> format = ChartImageFormatOf(path);
    if (!format)
        return path +
               QStringLiteral(": unknown image type; the name must end in .png, .svg or .pdf");
    if (width < 1 || height < 1) return path + QStringLiteral(": the chart has no size to draw");
    const HeadingRows rows(plot, heading);
    const std::optional<QByteArray> bytes =
        *format == ChartImageFormat::Svg   ? SvgBytes(plot, width, height)
        : *format == ChartImageFormat::Pdf ? PdfBytes(plot, width, height)
                                           : PngBytes(plot, width, height, scale);
    if (!bytes || bytes->isEmpty()) return path + QStringLiteral(": the chart could not be drawn");
    const std::string error =
        WriteFileAtomically(QFile::encodeName(path).toStdString(), [&](AtomicFile& f) {
            f.write(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
        });
    return QString::fromStdString(error);
}

}  // namespace ts
