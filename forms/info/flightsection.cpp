#include "flightsection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "logtime.h"
#include "mainstatusbar.h"
#include "numbertext.h"

namespace ts {
namespace {

// As Qt wrote them: a small negative value keeps its "-".
constexpr FixedRule kFixed{Rounding::HalfAway, ZeroSign::Kept};

QString Decimal(double value, int decimals) {
    std::string text = FixedText(value, decimals, kFixed);
    DecimalComma(text);
    return QString::fromStdString(text);
}

QString PointLink(int row) {
    return QStringLiteral("<a href=\"#row-%1\">point %2</a>")
        .arg(row)
        .arg(MainStatusBar::Grouped(row));
}

QString TimeOfRow(const LogTable& table, int timeColumn, int row) {
    return timeColumn < 0 ? QString()
                          : QString::fromUtf8(TimeOfDayText(table.cell(timeColumn, row)));
}

class Html {
  public:
    void row(const QString& label, const QString& value) {
        html_ += QStringLiteral("<tr><td style=\"padding-right:12px\">%1</td><td>%2</td></tr>")
                     .arg(label, value);
    }
    void line(const QString& text) {
        html_ += QStringLiteral("<tr><td></td><td>%1</td></tr>").arg(text);
    }
    QString text() const {
        return QStringLiteral("<b>Flight</b><table cellspacing=\"0\" cellpadding=\"1\">%1</table>")
            .arg(html_);
    }

  private:
    QString html_;
};

}  // namespace

FlightSection::FlightSection(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);
    connect(this, &QTextBrowser::anchorClicked, this, &FlightSection::followLink);
}

void FlightSection::clearFlight() {
    lastPosition_.clear();
    clear();
}

void FlightSection::showFlight(const QString& path, const FlightSummary& s, const LogTable& table,
                               int errorCount) {
    const int timeColumn = table.findColumn("time", 1);
    const auto at = [](const std::optional<ValueAt>& v, const QString& value) {
        return QStringLiteral("%1 at %2").arg(value, PointLink(v->row));
    };
    Html h;
    h.row(QStringLiteral("File"), path.toHtmlEscaped());
    QString points = MainStatusBar::Grouped(s.points);
    if (s.interval) points += QStringLiteral(", one every %1 s").arg(Decimal(*s.interval, 1));
    h.row(QStringLiteral("Points"), points);
    if (!s.start.empty() || !s.end.empty())
        h.row(QStringLiteral("Log"),
              QStringLiteral("%1 to %2%3")
                  .arg(QString::fromStdString(s.start).toHtmlEscaped(),
                       QString::fromStdString(s.end).toHtmlEscaped(),
                       s.duration ? QStringLiteral(" (%1)").arg(
                                        QString::fromStdString(DurationText(*s.duration)))
                                  : QString()));
    if (s.flightTime)
        h.row(QStringLiteral("Flight time"),
              s.takeOffRow ? QStringLiteral("%1, take-off at %2, landing at %3")
                                 .arg(QString::fromStdString(DurationText(*s.flightTime)),
                                      PointLink(s.takeOffRow), PointLink(s.landingRow))
                           : QStringLiteral("0:00:00, the copter did not take off"));
    if (s.trackLength)
        h.row(QStringLiteral("Track length"), Decimal(*s.trackLength, 1) + QStringLiteral(" m"));
    if (s.maxDistance)
        h.row(QStringLiteral("Farthest from home"),
              at(s.maxDistance, Decimal(s.maxDistance->value, 1) + QStringLiteral(" m")));
    if (s.maxHeight)
        h.row(QStringLiteral("Highest above take-off"),
              at(s.maxHeight, Decimal(s.maxHeight->value, 2) + QStringLiteral(" m (barometric)")));
    if (s.maxGpsHeight)
        h.row(QStringLiteral("Highest GPS height"),
              at(s.maxGpsHeight, Decimal(s.maxGpsHeight->value, 2) + QStringLiteral(" m")));
    if (s.maxSpeed)
        h.row(QStringLiteral("Fastest"),
              at(s.maxSpeed,
                 Decimal(s.maxSpeed->value, 1) + QStringLiteral(" m/s (from positions)")));
    if (s.maxLoggedSpeed)
        h.row(QStringLiteral("Fastest logged"),
              at(s.maxLoggedSpeed,
                 Decimal(s.maxLoggedSpeed->value, 1) + QStringLiteral(" m/s (GroundSpeed)")));
    if (s.minVoltage) {
        const QString time = TimeOfRow(table, timeColumn, s.minVoltage->row);
        h.row(QStringLiteral("Lowest voltage"),
              at(s.minVoltage, Decimal(s.minVoltage->value, 2) + QStringLiteral(" V")) +
                  (time.isEmpty() ? QString() : QStringLiteral(", ") + time.toHtmlEscaped()));
    }
    if (s.maxCurrent)
        h.row(QStringLiteral("Highest current"),
              at(s.maxCurrent, Decimal(s.maxCurrent->value, 2) + QStringLiteral(" A")));
    if (s.capacityUsed)
        h.row(QStringLiteral("Capacity used"),
              Decimal(*s.capacityUsed, 0) + QStringLiteral(" mAh"));
    if (s.home || s.positionsLeftOut)
        h.row(QStringLiteral("Left out"),
              QStringLiteral("%1 points without a valid position (no fix, 0/0 or not a number)")
                  .arg(MainStatusBar::Grouped(s.positionsLeftOut)));

    h.row(QStringLiteral("Faults"),
          s.faultEntries == 0
              ? QStringLiteral("none listed")
              : QStringLiteral("%1 listed: what Prev/Next step through (\"fault k of %1\" in the "
                               "status bar). The \"%2 errors found !\" line below counts only "
                               "error codes, emergency landings and failsafes.")
                    .arg(MainStatusBar::Grouped(s.faultEntries))
                    .arg(errorCount));
    for (const FaultCount& f : s.faults)
        h.line(QStringLiteral("%1 × %2, first at %3")
                   .arg(MainStatusBar::Grouped(f.count),
                        QString::fromStdString(f.text).toHtmlEscaped(), PointLink(f.firstRow)));

    lastPosition_.clear();
    if (s.lastPosition) {
        const Position& p = *s.lastPosition;
        lastPosition_ = QString::fromStdString(FixedText(p.lat, 7, kFixed) + ", " +
                                               FixedText(p.lon, 7, kFixed));
        QString where = QStringLiteral("%1 at %2").arg(lastPosition_, PointLink(p.row));
        if (s.lastHeight)
            where += QStringLiteral(", %1 m above take-off").arg(Decimal(*s.lastHeight, 2));
        if (s.lastGpsHeight)
            where += QStringLiteral(", GPS %1 m").arg(Decimal(*s.lastGpsHeight, 2));
        if (s.cutShort && !s.lastTime.empty())
            where += QStringLiteral("; the log's last point: %1")
                         .arg(QString::fromStdString(s.lastTime).toHtmlEscaped());
        where += QStringLiteral(" &nbsp;<a href=\"#copy\">Copy</a>");
        h.row(s.cutShort ? QStringLiteral("<b style=\"color:#c00000\">Last known position</b>")
                         : QStringLiteral("Last position"),
              s.cutShort ? QStringLiteral("<b>%1</b>").arg(where) : where);
    }
    setHtml(h.text());
}

void FlightSection::copyLastPosition() {
    if (lastPosition_.isEmpty()) return;
    QGuiApplication::clipboard()->setText(lastPosition_);
    emit lastPositionCopied(lastPosition_);
}

void FlightSection::followLink(const QUrl& link) {
    const QString name = link.fragment();
    if (name == QLatin1String("copy")) {
        copyLastPosition();
    } else if (name.startsWith(QLatin1String("row-"))) {
        bool ok = false;
        const int row = name.mid(4).toInt(&ok);
        if (ok) emit rowRequested(row);
    }
}

}  // namespace ts
