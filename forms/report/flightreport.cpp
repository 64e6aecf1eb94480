#include "flightreport.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QPdfWriter>
#include <QTimeZone>
#include <charconv>
#include <functional>
#include <memory>

#include "atomicfile.h"
#include "chartseries.h"
#include "chartwindow.h"
#include "errorcodetexts.h"
#include "logtime.h"
#include "numbertext.h"
#include "rowtimes.h"
#include "textutil.h"
#include "valuedecoder.h"
#include "verdictcolours.h"
#include "version.h"

namespace ts {
namespace {

// Painter units are 1/96 inch, as on a screen, so the charts' texts take the room there that
// they take in the chart windows; fonts are in points.
constexpr int kUnitsPerInch = 96;
constexpr double kMarginMm = 16;
constexpr const char* kFontFamily = "DejaVu Sans";
constexpr double kChartHeight = 250;
constexpr double kRowGap = 2;

QFont ReportFont(double points, bool bold = false) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setKerning(false);
    // No ligatures: "fl" stays two letters for search and copy.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QColor Colour(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString Decimal(double v, int decimals) { return Text(CommaFixedText(v, decimals)); }

QString Point(int row) { return QStringLiteral("point ") + Text(GroupedIntegerText(row)); }

// The flight's date and time as a reader expects it: "2026-05-14 10:00:00 UTC".
QString DateText(const std::string& time) {
    QString t = Text(time);
    const qsizetype at = t.indexOf(QLatin1Char('T'));
    if (at > 0) t[at] = QLatin1Char(' ');
    if (t.endsWith(QLatin1Char('Z'))) t = t.chopped(1) + QStringLiteral(" UTC");
    return t;
}

using Draw = std::function<void(QCPPainter&)>;

// Blocks laid out top to bottom, a page at a time; drawn once the number of pages is known.
class Pages {
  public:
    Pages(QPaintDevice* device, QRectF body) : device_(device), body_(body) {
        pages_.emplace_back();
    }

    double width() const { return body_.width(); }
    double room() const { return body_.bottom() - y_; }
    void newPage() {
        if (y_ == body_.top()) return;
        pages_.emplace_back();
        y_ = body_.top();
    }
    // A block of `height`, on a new page when it does not fit on this one.
    void add(double height, std::function<void(QCPPainter&, QRectF)> draw) {
        if (height > room()) newPage();
        const QRectF box(body_.left(), y_, body_.width(), height);
        pages_.back().push_back([draw = std::move(draw), box](QCPPainter& p) { draw(p, box); });
        y_ += height;
    }
    void space(double height) { y_ = std::min(y_ + height, body_.bottom()); }

    double height(const QFont& font, const QString& text, double width) const {
        const QFontMetricsF m(font, device_);
        return m.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, device_).height(); }
    double advance(const QFont& font, const QString& text) const {
        return QFontMetricsF(font, device_).horizontalAdvance(text);
    }
    // A paragraph, wrapped at the body's width from `indent` on.
    void paragraph(const QString& text, const QFont& font, QColor colour = Qt::black,
                   double indent = 0) {
        const double w = width() - indent;
        add(height(font, text, w) + kRowGap, [=](QCPPainter& p, QRectF box) {
            p.setFont(font);
            p.setPen(colour);
            p.drawText(box.adjusted(indent, 0, 0, 0), Qt::TextWordWrap, text);
        });
    }
    void heading(const QString& text) {
        const QFont font = ReportFont(12, true);
        // A heading never ends a page on its own.
        if (room() < lineHeight(font) * 4) newPage();
        space(8);
        paragraph(text, font);
        space(2);
    }
    // Rows of cells, each column starting at its x; the last column wraps.
    void row(const std::vector<QString>& cells, const std::vector<double>& x, const QFont& font,
             const std::vector<QColor>& colours = {}) {
        const double lastWidth = width() - x.back();
        const double h = std::max(lineHeight(font), height(font, cells.back(), lastWidth));
        add(h + kRowGap, [=](QCPPainter& p, QRectF box) {
            p.setFont(font);
            for (size_t c = 0; c < cells.size(); ++c) {
                p.setPen(c < colours.size() ? colours[c] : QColor(Qt::black));
                const double right = c + 1 < x.size() ? box.left() + x[c + 1] - 6 : box.right();
                p.drawText(QRectF(box.left() + x[c], box.top(), right - box.left() - x[c], h),
                           Qt::TextWordWrap, cells[c]);
            }
        });
    }
    const std::vector<std::vector<Draw>>& pages() const { return pages_; }

  private:
    QPaintDevice* device_;
    QRectF body_;
    double y_ = body_.top();
    std::vector<std::vector<Draw>> pages_;
};

struct Facts {
    const LoadedLog& log;
    const FlightSummary& summary;
    const FlightCheck* check;
    QString fileName;
};

void Header(Pages& pages, const Facts& f) {
    pages.paragraph(QStringLiteral("Flight report"), ReportFont(18, true));
    pages.space(6);
    const std::vector<std::string>& info = f.log.load.information;
    const std::string firmware =
        f.log.load.firmware == kNoFirmwareText ? std::string() : f.log.load.firmware;
    const QFont font = ReportFont(9.5);
    const std::vector<double> x = {0, 170};
    const auto line = [&](const char* label, const std::string& value) {
        pages.row({QString::fromLatin1(label),
                   value.empty() ? QStringLiteral("not logged") : Text(value)},
                  x, font, {QColor(0x55, 0x55, 0x55)});
    };
    pages.row({QStringLiteral("Log file"), f.fileName}, x, font, {QColor(0x55, 0x55, 0x55)});
    line("Pilot", InformationText(info, "PilotName"));
    line("Copter type", InformationText(info, "CopterType"));
    line("Serial number", InformationText(info, "SerialNumber"));
    line("Firmware", firmware);
    pages.row({QStringLiteral("Flight date"),
               f.summary.start.empty() ? QStringLiteral("not logged") : DateText(f.summary.start)},
              x, font, {QColor(0x55, 0x55, 0x55)});
}

void Verdict(Pages& pages, const Facts& f) {
    pages.space(10);
    if (!f.check) return;
    const CheckVerdict worst = f.check->worst();
    pages.paragraph(
        QStringLiteral("Flight check: ") + QString::fromLatin1(OverallVerdictText(worst)),
        ReportFont(14, true), Colour(OverallVerdictRgb(worst, false)));
}

// The summary's figures in a pilot's words, each with the point it was found at.
std::vector<std::pair<QString, QString>> Figures(const Facts& f) {
    const FlightSummary& s = f.summary;
    std::vector<std::pair<QString, QString>> rows;
    const auto at = [](const std::optional<ValueAt>& v, const QString& value) {
        return value + QStringLiteral(" at ") + Point(v->row);
    };
    QString points = Text(GroupedIntegerText(s.points));
    if (s.interval) points += QStringLiteral(", one every %1 s").arg(Decimal(*s.interval, 1));
    rows.emplace_back(QStringLiteral("Points"), points);
    if (!s.start.empty())
        rows.emplace_back(
            QStringLiteral("Log"),
            DateText(s.start) + QStringLiteral(" to ") + DateText(s.end) +
                (s.duration ? QStringLiteral(" (%1)").arg(Text(DurationText(*s.duration)))
                            : QString()));
    if (s.flightTime) {
        QString flight = QStringLiteral("0:00:00, the copter did not take off");
        if (s.takeOffRow > 0) {
            QString end = QStringLiteral("landing at ") + Point(s.landingRow);
            if (s.endsInAir) {
                end = QStringLiteral("the log ends in the air at ");
                if (s.endHeight)
                    end += QStringLiteral("%1 m above take-off, ").arg(Decimal(*s.endHeight, 2));
                if (s.endVoltage) end += QStringLiteral("%1 V, ").arg(Decimal(*s.endVoltage, 2));
                end += Point(s.landingRow);
            }
            flight = QStringLiteral("%1, take-off at %2, %3")
                         .arg(Text(DurationText(*s.flightTime)), Point(s.takeOffRow), end);
        }
        rows.emplace_back(QStringLiteral("Flight time"), flight);
    }
    if (s.trackLength)
        rows.emplace_back(QStringLiteral("Track length"), Decimal(*s.trackLength, 1) + " m");
    if (s.maxDistance)
        rows.emplace_back(QStringLiteral("Farthest from home"),
                          at(s.maxDistance, Decimal(s.maxDistance->value, 1) + " m"));
    if (s.maxHeight)
        rows.emplace_back(QStringLiteral("Highest above take-off"),
                          at(s.maxHeight, Decimal(s.maxHeight->value, 2) + " m (barometric)"));
    if (s.maxGpsHeight)
        rows.emplace_back(QStringLiteral("Highest GPS height"),
                          at(s.maxGpsHeight, Decimal(s.maxGpsHeight->value, 2) + " m"));
    if (s.maxSpeed)
        rows.emplace_back(QStringLiteral("Fastest"),
                          at(s.maxSpeed, Decimal(s.maxSpeed->value, 1) + " m/s (from positions)"));
    if (s.minVoltage)
        rows.emplace_back(QStringLiteral("Lowest voltage"),
                          at(s.minVoltage, Decimal(s.minVoltage->value, 2) + " V"));
    if (s.maxCurrent)
        rows.emplace_back(QStringLiteral("Highest current"),
                          at(s.maxCurrent, Decimal(s.maxCurrent->value, 2) + " A"));
    if (s.capacityUsed)
        rows.emplace_back(QStringLiteral("Capacity used"), Decimal(*s.capacityUsed, 0) + " mAh");
    rows.emplace_back(QStringLiteral("Logged faults"), Text(GroupedIntegerText(s.faultEntries)));
    if (s.lastPosition && (s.cutShort || s.endsInAir))
        rows.emplace_back(
            QStringLiteral("Last known position"),
            Text(FixedText(s.lastPosition->lat, 7)) + QStringLiteral(", ") +
                Text(FixedText(s.lastPosition->lon, 7)) +
                (s.lastTime.empty() ? QString()
                                    : QStringLiteral(" at ") + Text(TimeOfDayText(s.lastTime))));
    return rows;
}

void Summary(Pages& pages, const Facts& f) {
    pages.heading(QStringLiteral("Flight summary"));
    const QFont font = ReportFont(9.5);
    for (const auto& [label, value] : Figures(f))
        pages.row({label, value}, {0, 170}, font, {QColor(0x55, 0x55, 0x55)});
}

void Checks(Pages& pages, const Facts& f) {
    if (!f.check) return;
    pages.heading(QStringLiteral("Checks that did not pass"));
    const QFont font = ReportFont(9.5);
    const QFont bold = ReportFont(9.5, true);
    bool any = false;
    for (const CheckResult& c : f.check->checks) {
        if (c.verdict == CheckVerdict::Pass) continue;
        any = true;
        const QColor colour = VerdictRgb(c.verdict, false) ? Colour(*VerdictRgb(c.verdict, false))
                                                           : QColor(0x77, 0x77, 0x77);
        pages.row({QString::fromLatin1(CheckVerdictName(c.verdict)), Text(c.title)}, {0, 40}, bold,
                  {colour});
        pages.row({QString(), Text(c.finding)}, {0, 40}, font);
        pages.space(2);
    }
    if (!any) pages.paragraph(QStringLiteral("Every check passed."), font);
}

void Map(Pages& pages, const Facts& f, const FlightReportInput& in, const ReportTileSource& tiles,
         std::shared_ptr<MapTrack> track, std::shared_ptr<MapMarks> marks) {
    pages.newPage();
    pages.heading(QStringLiteral("Track"));
    const FlightSummary& s = f.summary;
    const bool lastKnown = s.cutShort || s.endsInAir;
    (void)in;
    const double side = std::min(pages.width(), pages.room() - 60);
    const ReportMapInput map{track.get(), marks.get(), lastKnown, tiles};
    const bool placed = std::any_of(track->points.begin(), track->points.end(),
                                    [](const GeoPoint& g) { return g.placed(); });
    if (!placed) {
        pages.paragraph(QStringLiteral("The log holds no position to draw."), ReportFont(9.5));
        return;
    }
    pages.add(side, [map, side, track, marks](QCPPainter& p, QRectF box) {
        p.setFont(ReportFont(8));
        DrawReportMap(p, QRectF(box.left() + (box.width() - side) / 2, box.top(), side, side), map);
    });
    pages.space(4);
    QString key =
        QStringLiteral("Home (blue), ") +
        (lastKnown ? QStringLiteral("Last known position (red)") : QStringLiteral("End (grey)")) +
        QStringLiteral(
            ", logged errors (red dots) and warnings (yellow dots); north up, "
            "Web Mercator.");
    if (!tiles) key += QStringLiteral(" No map tiles were at hand for this area.");
    pages.paragraph(key, ReportFont(8), QColor(0x55, 0x55, 0x55));
}

// The chart fonts are the report's, whatever the program's own font is.
void UseReportFont(QCustomPlot* plot) {
    const QFont font = ReportFont(7.5);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->yAxis2}) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
    }
    plot->legend->setFont(font);
    // The legend wraps: its grid may have empty cells.
    for (int i = 0; i < plot->legend->elementCount(); ++i)
        if (QCPLayoutElement* item = plot->legend->elementAt(i))
            if (auto* entry = qobject_cast<QCPAbstractLegendItem*>(item)) entry->setFont(font);
}

void Charts(Pages& pages, const Facts& f, const FlightReportInput& in,
            std::vector<std::shared_ptr<ChartWindow>>& windows) {
    std::vector<ChartDefinition> defs;
    for (const std::string& name : ReportChartNames())
        for (const ChartDefinition& d : in.charts)
            if (d.name == name) {
                defs.push_back(d);
                break;
            }
    const LogTable& table = f.log.load.table;
    std::vector<ChartData> charts = BuildCharts(table, defs);
    if (charts.empty()) return;
    const std::shared_ptr<const RowTimes> times = RowTimes::FromTable(table);
    pages.newPage();
    pages.heading(times ? QStringLiteral("Charts over flight time")
                        : QStringLiteral("Charts over point numbers"));
    const int width = static_cast<int>(pages.width());
    for (ChartData& chart : charts) {
        auto window = std::make_shared<ChartWindow>(nullptr);
        window->applyChart(chart);
        window->addSeries(std::move(chart.series), chart.xIsRow);
        window->setXAxis(times ? XAxisMode::FlightTime : XAxisMode::Point, times);
        window->resize(width, static_cast<int>(kChartHeight));
        UseReportFont(window->plot());
        windows.push_back(window);
        const QString title = Text(chart.name);
        const QFont font = ReportFont(10, true);
        const double titleHeight = pages.lineHeight(font) + 2;
        pages.add(titleHeight + kChartHeight + 10,
                  [window, title, font, width, titleHeight](QCPPainter& p, QRectF box) {
                      p.setFont(font);
                      p.setPen(Qt::black);
                      p.drawText(box, Qt::AlignLeft | Qt::AlignTop, title);
                      p.save();
                      p.translate(box.left(), box.top() + titleHeight);
                      p.setClipRect(QRectF(0, 0, width, kChartHeight));
                      window->plot()->toPainter(&p, width, static_cast<int>(kChartHeight));
                      p.restore();
                  });
    }
}

void Faults(Pages& pages, const Facts& f, const FlightReportInput& in) {
    const std::vector<ErrorLine> walk = f.log.errorLines.walkOrder();
    pages.heading(QStringLiteral("Logged faults"));
    const QFont font = ReportFont(8.5);
    const int count = static_cast<int>(walk.size());
    if (count == 0) {
        pages.paragraph(QStringLiteral("The log holds no logged faults."), font);
        return;
    }
    QString said = count == 1 ? QStringLiteral("1 logged fault")
                              : Text(GroupedIntegerText(count)) + QStringLiteral(" logged faults");
    if (count > kReportFaultRows)
        said += QStringLiteral("; the first %1 in the order Prev and Next walk them:")
                    .arg(kReportFaultRows);
    else
        said += QStringLiteral(", in the order Prev and Next walk them:");
    pages.paragraph(said, font);
    pages.space(2);
    const std::vector<double> x = {0, 50, 105, 250};
    const QFont bold = ReportFont(8.5, true);
    pages.row({QStringLiteral("Point"), QStringLiteral("Time"), QStringLiteral("Column"),
               QStringLiteral("Fault")},
              x, bold);
    const LogTable& table = f.log.load.table;
    const int timeColumn = table.findColumn("time", 1);
    for (int i = 0; i < std::min(count, kReportFaultRows); ++i) {
        const ErrorLine& e = walk[static_cast<size_t>(i)];
        const std::string_view name = table.cell(e.column, 0);
        const DecodedCell cell = ParseValue(name, Trim(table.cell(e.column, e.row)), in.errorCodes);
        pages.row({Text(GroupedIntegerText(e.row)),
                   timeColumn < 0 ? QString() : Text(TimeOfDayText(table.cell(timeColumn, e.row))),
                   Text(name), Text(cell.text).trimmed()},
                  x, font);
    }
}

void Footer(QCPPainter& p, const QRectF& page, double margin, const QString& file, int k, int n) {
    const QFont font = ReportFont(7.5);
    p.setFont(font);
    p.setPen(QColor(0x55, 0x55, 0x55));
    const QRectF line(margin, page.bottom() - margin * 0.8, page.width() - 2 * margin,
                      QFontMetricsF(font, p.device()).height());
    p.drawLine(QPointF(line.left(), line.top() - 3), QPointF(line.right(), line.top() - 3));
    p.drawText(line, Qt::AlignLeft, file);
    p.drawText(line, Qt::AlignHCenter, QStringLiteral("page %1 of %2").arg(k).arg(n));
    p.drawText(line, Qt::AlignRight, QStringLiteral("TrackScope2 " TS_VERSION));
}

}  // namespace

std::optional<ReportPaper> ReportPaperFromName(std::string_view name) {
    if (name == "a4") return ReportPaper::A4;
    if (name == "letter") return ReportPaper::Letter;
    return std::nullopt;
}

const std::vector<std::string>& ReportChartNames() {
    static const std::vector<std::string> names = {"Altitude barometric", "Battery",
                                                   "Motor currents", "Motor temperatures"};
    return names;
}

long long ReportCreationTime(const FlightSummary* summary, const char* sourceDateEpoch) {
    if (sourceDateEpoch && *sourceDateEpoch) {
        const std::string_view text(sourceDateEpoch);
        long long v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && end == text.data() + text.size() && v >= 0) return v;
    }
    if (summary)
        if (const std::optional<LogTime> t = ReadLogTime(summary->start); t && t->hasDate)
            return static_cast<long long>(t->seconds);
    return 0;
}

bool SetPdfCreationDate(QByteArray& pdf, long long seconds) {
    static const QByteArray key = "/CreationDate (D:";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0) return false;
    const qsizetype from = at + key.size();
    const qsizetype end = pdf.indexOf(')', from);
    if (end < 0) return false;
    const QByteArray date = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                                .toString("yyyyMMddHHmmss")
                                .toLatin1() +
                            'Z';
    // Qt writes the same form; any other stays as it is rather than move the offsets.
    if (end - from != date.size()) return false;
    pdf.replace(from, date.size(), date);
    return true;
}

QByteArray FlightReportPdf(const FlightReportInput& in, const FlightReportOptions& options) {
    if (!in.log || !in.log->summary) return {};
    const Facts facts{*in.log, *in.log->summary, in.log->check ? &*in.log->check : nullptr,
                      QFileInfo(in.logPath).fileName()};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PDF engine writes its fonts in the order of a hash: with the process's random seed
    // the same report would come out in another order each time.
    const struct FixedHashSeed {
        FixedHashSeed() { QHashSeed::setDeterministicGlobalSeed(); }
        ~FixedHashSeed() { QHashSeed::resetRandomGlobalSeed(); }
    } fixedSeed;
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kUnitsPerInch);
        pdf.setPageLayout(QPageLayout(
            QPageSize(options.paper == ReportPaper::Letter ? QPageSize::Letter : QPageSize::A4),
            QPageLayout::Portrait, QMarginsF()));
        pdf.setCreator(QStringLiteral("TrackScope2 " TS_VERSION));
        pdf.setTitle(QStringLiteral("Flight report: ") + facts.fileName);
        const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
        const double margin = kMarginMm / 25.4 * kUnitsPerInch;
        Pages pages(&pdf, page.adjusted(margin, margin, -margin, -margin * 1.3));

        auto track = std::make_shared<MapTrack>(ReadMapTrack(facts.log.load.table));
        auto marks =
            std::make_shared<MapMarks>(ReadMapMarks(facts.log.load.table, facts.log.errorLines,
                                                    in.errorCodes, &facts.summary, facts.check));
        std::vector<std::shared_ptr<ChartWindow>> windows;
        Header(pages, facts);
        Verdict(pages, facts);
        Summary(pages, facts);
        Checks(pages, facts);
        Map(pages, facts, in, options.tiles, track, marks);
        Charts(pages, facts, in, windows);
        Faults(pages, facts, in);

        QCPPainter painter;
        if (!painter.begin(&pdf)) return {};
        painter.setMode(QCPPainter::pmVectorized);
        painter.setRenderHint(QPainter::Antialiasing);
        const int n = static_cast<int>(pages.pages().size());
        for (int k = 0; k < n; ++k) {
            if (k > 0) pdf.newPage();
            for (const Draw& draw : pages.pages()[static_cast<size_t>(k)]) {
                painter.save();
                draw(painter);
                painter.restore();
            }
            Footer(painter, page, margin, facts.fileName, k + 1, n);
        }
        if (!painter.end()) return {};
    }
    SetPdfCreationDate(bytes, options.created);
    return bytes;
}

QString WriteFlightReport(const FlightReportInput& in, const FlightReportOptions& options,
                          const QString& path) {
    const QByteArray bytes = FlightReportPdf(in, options);
    if (bytes.isEmpty()) return path + QStringLiteral(": the report could not be drawn");
    const std::string error =
        WriteFileAtomically(QFile::encodeName(path).toStdString(), [&](AtomicFile& f) {
            f.write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        });
    return QString::fromStdString(error);
}

}  // namespace ts
