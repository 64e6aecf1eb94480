/*
 * Turns a flight summary into one HTML table and shows it in a text browser whose links lead back
 * into the log. showFlight() collects the rows in a small builder, writes the point of a figure as
 * a "#row-" link, and sets the finished page in one go. A click comes back through followLink(),
 * which either copies the last position or takes the link apart and emits rowRequested().
 * RowLink() writes the form that RowLinkTarget() reads, so the two must change together. The
 * position is also kept as plain text beside the page, so copying does not depend on the HTML.
 */
#include "flightsection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "checkstyle.h"
#include "logtime.h"
#include "mainstatusbar.h"
#include "numbertext.h"

namespace ts {
namespace {

// As Qt wrote them: a small negative value keeps its "-".
constexpr FixedRule kFixed{Rounding::HalfAway, ZeroSign::Kept};

// Rounds first and changes the decimal sign afterwards: 3.25 with one decimal is shown as "3,3".
// For display only; the position to copy goes round it.
QString Decimal(double value, int decimals) {
    std::string text = FixedText(value, decimals, kFixed);
    DecimalComma(text);
    return QString::fromStdString(text);
}

QString PointLink(int row, int column) {
    return RowLink(row, column, QStringLiteral("point ") + MainStatusBar::Grouped(row));
}

// A negative column means the table has no such column; the empty text lets the caller leave the
// time out.
QString TimeOfRow(const LogTable& table, int timeColumn, int row) {
    return timeColumn < 0 ? QString()
                          : QString::fromUtf8(TimeOfDayText(table.cell(timeColumn, row)));
}

// Collects the rows as HTML. Labels and values go in unescaped, since some carry links or bold
// text, so the caller must escape whatever comes from a path or a log.
class Html {
  public:
    void row(const QString& label, const QString& value) {
        // Both texts go in with one arg() call: with chained calls, a "%2" inside a file name
        // would be taken for a place marker.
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

// Null covers three cases alike: no check was made, no result has this id, or its verdict is None.
// The pointer refers into `check` and lasts no longer than it does.
const CheckResult* Result(const FlightCheck* check, std::string_view id) {
    if (!check) return nullptr;
    for (const CheckResult& r : check->checks)
        if (r.id == id) return r.verdict == CheckVerdict::None ? nullptr : &r;
    return nullptr;
}

}  // namespace

// `text` goes in as HTML. Row 12 with column 3 gives "#row-12-3"; a negative column is left off,
// giving "#row-12".
QString RowLink(int row, int column, const QString& text) {
    return QStringLiteral("<a href=\"#row-%1%2\">%3</a>")
        .arg(row)
        .arg(column >= 0 ? QStringLiteral("-%1").arg(column) : QString(), text);
}

std::optional<std::pair<int, int>> RowLinkTarget(const QUrl& link) {
    const QString name = link.fragment();
    if (!name.startsWith(QLatin1String("row-"))) return std::nullopt;
    // Behind "row-", "12-3" splits into row 12 and column 3. A minus sign is itself a separator,
    // so "row--5" has an empty first part, which toInt() rejects.
    const QStringList parts = name.mid(4).split(QLatin1Char('-'));
    // With one part there is no column to parse, so columnOk begins as true and the column stays
    // -1. With two, toInt() decides; with more, it stays false.
    bool rowOk = false, columnOk = parts.size() == 1;
    const int row = parts.value(0).toInt(&rowOk);
    const int column = parts.size() == 2 ? parts[1].toInt(&columnOk) : -1;
    if (!rowOk || !columnOk || parts.size() > 2) return std::nullopt;
    return std::make_pair(row, column);
}

FlightSection::FlightSection(QWidget* parent) : QTextBrowser(parent) {
    // By default QTextBrowser would follow a clicked link itself as well; here a click must do no
    // more than emit anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    // Base is the background of a text view; with the window's colour the section blends into what
    // surrounds it.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);
    connect(this, &QTextBrowser::anchorClicked, this, &FlightSection::followLink);
}

void FlightSection::clearFlight() {
    // The position goes with the page, or copyLastPosition() would still hand out that of a flight
    // no longer shown.
    lastPosition_.clear();
    clear();
}

void FlightSection::showFlight(const QString& path, const FlightSummary& s, const LogTable& table,
                               int errorCount, const FlightCheck* check) {
    const int timeColumn = table.findColumn("time", 1);
    // The columns the summary reads its figures from, found as it finds them.
    const int altimeter = ExactColumn(table, "Altimeter"), lat = ExactColumn(table, "Lat");
    const int voltage = AnyCaseColumn(table, "Voltage");
    // Dereferences the optional for its row, so each use stands behind a test of that same
    // optional.
    const auto at = [](const std::optional<ValueAt>& v, const QString& value, int column) {
        return QStringLiteral("%1 at %2").arg(value, PointLink(v->row, column));
    };
    Html h;
    h.row(QStringLiteral("File"), path.toHtmlEscaped());
    QString points = MainStatusBar::Grouped(s.points);
    if (s.interval) points += QStringLiteral(", one every %1 s").arg(Decimal(*s.interval, 1));
    h.row(QStringLiteral("Points"), points);
    // One known end is enough for this row; the duration in brackets is added only when there is
    // one.
    if (!s.start.empty() || !s.end.empty())
        h.row(QStringLiteral("Log"),
              QStringLiteral("%1 to %2%3")
                  .arg(QString::fromStdString(s.start).toHtmlEscaped(),
                       QString::fromStdString(s.end).toHtmlEscaped(),
                       s.duration ? QStringLiteral(" (%1)").arg(
                                        QString::fromStdString(DurationText(*s.duration)))
                                  : QString()));
    if (s.flightTime) {
        QString flight = QStringLiteral("0:00:00, the copter did not take off");
        // Row 0 stands for no take-off, and the text set above then remains.
        if (s.takeOffRow) {
            // Where a log cut in the air ends is no landing.
            QString end = QStringLiteral("landing at %1").arg(PointLink(s.landingRow, altimeter));
            // With both figures known this reads "the log ends in the air at 3,40 m above
            // take-off, 14,80 V, point 900"; each one missing simply drops out of the list.
            if (s.endsInAir) {
                end = QStringLiteral("<b>the log ends in the air at ");
                if (s.endHeight)
                    end += QStringLiteral("%1 m above take-off, ").arg(Decimal(*s.endHeight, 2));
                if (s.endVoltage) end += QStringLiteral("%1 V, ").arg(Decimal(*s.endVoltage, 2));
                end += PointLink(s.landingRow, altimeter) + QStringLiteral("</b>");
            }
            flight = QStringLiteral("%1, take-off at %2, %3")
                         .arg(QString::fromStdString(DurationText(*s.flightTime)),
                              PointLink(s.takeOffRow, altimeter), end);
        }
        h.row(QStringLiteral("Flight time"), flight);
    }
    if (s.trackLength)
        h.row(QStringLiteral("Track length"), Decimal(*s.trackLength, 1) + QStringLiteral(" m"));
    if (s.maxDistance)
        h.row(QStringLiteral("Farthest from home"),
              at(s.maxDistance, Decimal(s.maxDistance->value, 1) + QStringLiteral(" m"), lat));
    if (s.maxHeight)
        h.row(QStringLiteral("Highest above take-off"),
              at(s.maxHeight, Decimal(s.maxHeight->value, 2) + QStringLiteral(" m (barometric)"),
                 altimeter));
    if (s.maxGpsHeight)
        h.row(QStringLiteral("Highest GPS height"),
              at(s.maxGpsHeight, Decimal(s.maxGpsHeight->value, 2) + QStringLiteral(" m"),
                 ExactColumn(table, "ele")));
    // This speed comes from positions rather than from a column of its own, so the link leads to
    // the Lat column.
    if (s.maxSpeed)
        h.row(QStringLiteral("Fastest"),
              at(s.maxSpeed,
                 Decimal(s.maxSpeed->value, 1) + QStringLiteral(" m/s (from positions)"), lat));
    if (s.maxLoggedSpeed)
        h.row(QStringLiteral("Fastest logged"),
              at(s.maxLoggedSpeed,
                 Decimal(s.maxLoggedSpeed->value, 1) + QStringLiteral(" m/s (GroundSpeed)"),
                 ExactColumn(table, "GroundSpeed")));
    if (s.minVoltage) {
        // The time is read from the row of the lowest voltage and follows the link only when the
        // log has one.
        const QString time = TimeOfRow(table, timeColumn, s.minVoltage->row);
        h.row(QStringLiteral("Lowest voltage"),
              at(s.minVoltage, Decimal(s.minVoltage->value, 2) + QStringLiteral(" V"), voltage) +
                  (time.isEmpty() ? QString() : QStringLiteral(", ") + time.toHtmlEscaped()));
    }
    if (s.maxCurrent)
        h.row(QStringLiteral("Highest current"),
              at(s.maxCurrent, Decimal(s.maxCurrent->value, 2) + QStringLiteral(" A"),
                 AnyCaseColumn(table, "Current")));
    if (s.capacityUsed)
        h.row(QStringLiteral("Capacity used"),
              Decimal(*s.capacityUsed, 0) + QStringLiteral(" mAh"));

    // The battery as a pilot reads it, from the check's results; a warning or a failure in
    // its colour.
    const auto judged = [this](const CheckResult& r, const QString& text) {
        // Only Warn and Fail are coloured. The colour is written into the HTML, so a change of
        // palette shows only after the next showFlight().
        if (r.verdict != CheckVerdict::Warn && r.verdict != CheckVerdict::Fail) return text;
        return QStringLiteral("<b style=\"color:%1\">%2</b>")
            .arg(VerdictColour(r.verdict, palette()).name(), text);
    };
    // Both rows are built alike, each only when its result exists and carries a value. The second
    // label follows endsInAir, because a log cut off in the air has no landing to name.
    for (const auto& [id, label] :
         {std::pair{"battery.cell_voltage", QStringLiteral("Lowest per cell")},
          std::pair{"battery.landing_voltage", s.endsInAir
                                                   ? QStringLiteral("Per cell at the end")
                                                   : QStringLiteral("Per cell at landing")}})
        if (const CheckResult* r = Result(check, id); r && r->value)
            h.row(label, QStringLiteral("%1 at %2")
                             .arg(judged(*r, Decimal(*r->value, 2) + QStringLiteral(" V")),
                                  PointLink(r->point, CheckColumn(table, *r))));
    // Only the percentage takes the verdict's colour; the words after it stay plain.
    if (const CheckResult* r = Result(check, "battery.capacity"); r && r->value)
        h.row(QStringLiteral("Pack used"),
              judged(*r, Decimal(*r->value, 0) + QStringLiteral(" %")) +
                  QStringLiteral(" of its rated capacity"));
    // With a home position the row appears even for a count of 0, which tells the reader that
    // nothing was dropped. Without one it needs at least one point left out.
    if (s.home || s.positionsLeftOut)
        h.row(QStringLiteral("Left out"),
              QStringLiteral("%1 points without a valid position (no fix, 0/0 or not a number)")
                  .arg(MainStatusBar::Grouped(s.positionsLeftOut)));

    // The two numbers count different things, so the text explains both. The first arg() fills
    // both "%1" places: 12 entries and an errorCount of 3 give "12 listed", "fault k of 12" and "3
    // errors found !".
    h.row(QStringLiteral("Faults"),
          s.faultEntries == 0
              ? QStringLiteral("none listed")
              : QStringLiteral("%1 listed: what Prev/Next step through (\"fault k of %1\" in the "
                               "status bar). The \"%2 errors found !\" line below counts only "
                               "error codes, emergency landings and failsafes.")
                    .arg(MainStatusBar::Grouped(s.faultEntries))
                    .arg(errorCount));
    // One line for each entry of the summary's fault list, under an empty label cell; the link
    // goes to the fault's first occurrence.
    for (const FaultCount& f : s.faults)
        h.line(QStringLiteral("%1 × %2, first at %3")
                   .arg(MainStatusBar::Grouped(f.count),
                        QString::fromStdString(f.text).toHtmlEscaped(),
                        PointLink(f.firstRow, f.firstColumn)));

    // Emptied first, so that a log without a position does not leave the previous flight's one to
    // be copied.
    lastPosition_.clear();
    if (s.lastPosition) {
        const Position& p = *s.lastPosition;
        // Uses FixedText() directly to keep the decimal point; with decimal commas, the comma
        // between latitude and longitude could not be told apart from them.
        lastPosition_ = QString::fromStdString(FixedText(p.lat, 7, kFixed) + ", " +
                                               FixedText(p.lon, 7, kFixed));
        QString where = QStringLiteral("%1 at %2").arg(lastPosition_, PointLink(p.row, lat));
        if (s.lastHeight)
            where += QStringLiteral(", %1 m above take-off").arg(Decimal(*s.lastHeight, 2));
        if (s.lastGpsHeight)
            where += QStringLiteral(", GPS %1 m").arg(Decimal(*s.lastGpsHeight, 2));
        // Only for a log cut short is the time of its last point given beside the position, and
        // the whole row is then made bold.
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
    // The link exists only beside a position, but this method is public and can be called without
    // one; clipboard and signal are then left alone.
    if (lastPosition_.isEmpty()) return;
    QGuiApplication::clipboard()->setText(lastPosition_);
    emit lastPositionCopied(lastPosition_);
}

// Anything that is neither "#copy" nor a well-formed row link is ignored. A column of -1 is passed
// on as it is, for the receiver to keep its current column.
void FlightSection::followLink(const QUrl& link) {
    if (link.fragment() == QLatin1String("copy"))
        copyLastPosition();
    else if (const auto target = RowLinkTarget(link))
        emit rowRequested(target->first, target->second);
}

}  // namespace ts
