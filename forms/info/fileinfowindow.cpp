#include "fileinfowindow.h"

#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "checkstyle.h"
#include "flightsection.h"
#include "mainstatusbar.h"
#include "userdialogs.h"
#include "windowframe.h"

namespace ts {

namespace {

constexpr int kWidth = 575;
constexpr int kHeight = 512;
constexpr int kFlightHeight = 240;  // the "Flight" section above the rest
constexpr int kGridRowHeight = 20;
constexpr int kGridColumnWidth = 80;

QBrush FixedCellBrush() {
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, QColor(217, 232, 255));
    g.setColorAt(1, QColor(179, 217, 255));
    return QBrush(g);
}

QTableWidgetItem* FixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setBackground(FixedCellBrush());
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

FileInfoWindow::FileInfoWindow(QWidget* parent) : QWidget(parent, WindowFrame::kToolWindow) {
    setWindowTitle(QStringLiteral("GPX-Info"));
    setMinimumSize(360, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 1, 8, 8);
    layout->setSpacing(2);

    verdict_ = new QLabel(this);
    verdict_->setTextFormat(Qt::RichText);
    verdict_->setWordWrap(true);
    verdict_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    verdict_->setOpenExternalLinks(false);
    verdict_->hide();
    connect(verdict_, &QLabel::linkActivated, this, [this](const QString& link) {
        if (const auto target = RowLinkTarget(QUrl(link)))
            emit selectRowRequested(target->first, target->second);
    });
    layout->addWidget(verdict_);

    auto* caption = new QLabel(QStringLiteral("Firmware-/ Hardwareinfo:"), this);
    layout->addWidget(caption);

    firmware_ = new QLabel(QStringLiteral("???"), this);
    QFont bold = firmware_->font();
    bold.setBold(true);
    bold.setPointSize(9);
    firmware_->setFont(bold);
    firmware_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UserDialogs::MakePlain(firmware_);
    layout->addWidget(firmware_);

    flight_ = new FlightSection(this);
    connect(flight_, &FlightSection::rowRequested, this, &FileInfoWindow::selectRowRequested);
    layout->addWidget(flight_, 3);

    information_ = new QPlainTextEdit(this);
    information_->setReadOnly(true);
    information_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    information_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);
    information_->setFont(fixed);
    QPalette pal = information_->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    information_->setPalette(pal);
    information_->setPlainText(QStringLiteral("Memo"));
    layout->addWidget(information_, 2);

    // Row 0 and column 0 are cells of their own, as in the grid this replaces.
    table_ = new QTableWidget(this);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setDefaultSectionSize(kGridColumnWidth);
    table_->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setColumnCount(3);
    table_->setRowCount(1);
    table_->setMinimumHeight(4 * kGridRowHeight);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &FileInfoWindow::selectRowOfStatistic);
    layout->addWidget(table_, 1);

    int height = kHeight + kFlightHeight;
    if (const QScreen* screen = parent ? parent->screen() : nullptr) {
        // Room for the title bar on a small screen.
        const QRect room = screen->availableGeometry();
        height = std::max(minimumHeight(), std::min(height, room.height() - 60));
        move(room.center() - QPoint(kWidth / 2, height / 2));
    }
    resize(kWidth, height);
}

void FileInfoWindow::setFlight(const QString& path, const FlightSummary* summary,
                               const LogTable& table, int errorCount, const FlightCheck* check) {
    if (summary)
        flight_->showFlight(QDir::toNativeSeparators(path), *summary, table, errorCount, check);
    else
        flight_->clearFlight();
}

void FileInfoWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FileInfoWindow::showEvent(QShowEvent* event) {
    layOutTable();
    QWidget::showEvent(event);
}

void FileInfoWindow::layOutTable() {
    if (laidOut_) return;
    laidOut_ = true;
    table_->setItem(0, 0, FixedItem(QString()));
    table_->setItem(0, 1, FixedItem(QStringLiteral("Min")));
    table_->setItem(0, 2, FixedItem(QStringLiteral("Max")));
    ensureRows(static_cast<int>(stats_.size()));
}

// Shown before any load the table has its header row only; the first load then adds the
// statistic rows, named once when they appear.
void FileInfoWindow::ensureRows(int statisticCount) {
    for (int i = table_->rowCount() - 1; i < statisticCount; ++i) {
        table_->setRowCount(i + 2);
        table_->setItem(i + 1, 0,
                        FixedItem(i < static_cast<int>(stats_.size())
                                      ? QString::fromStdString(stats_[i].columnName)
                                      : QString()));
    }
}

void FileInfoWindow::showLog(const QString& path, const LoadedLog& log) {
    setStatistics(log.statistics);
    setFirmware(QString::fromStdString(log.load.firmware));
    setInformation(log.load.information);
    const FlightCheck* check = log.check ? &*log.check : nullptr;
    setCheck(check, log.load.table);
    setFlight(path, log.summary ? &*log.summary : nullptr, log.load.table, log.errorCount, check);
}

void FileInfoWindow::setCheck(const FlightCheck* check, const LogTable& table) {
    verdict_->setVisible(check != nullptr);
    if (!check) {
        verdict_->clear();
        return;
    }
    const CheckVerdict worst = check->worst();
    QString html = QStringLiteral("<b style=\"font-size:large; color:%1\">%2</b>")
                       .arg(OverallVerdictColour(worst, palette()).name(),
                            OverallVerdictWords(worst).toHtmlEscaped());
    // Only what needs a look: a figure without a threshold (info) is in the Flight check list.
    for (const CheckVerdict v : {CheckVerdict::Fail, CheckVerdict::Warn})
        for (const CheckResult& r : check->checks) {
            if (r.verdict != v) continue;
            const QString title = QString::fromStdString(r.title).toHtmlEscaped();
            const int row = CheckRow(r);
            html += QStringLiteral("<br><b style=\"color:%1\">%2</b> %3: %4")
                        .arg(VerdictColour(v, palette()).name(),
                             QString::fromLatin1(CheckVerdictName(v)),
                             row ? RowLink(row, CheckColumn(table, r), title) : title,
                             QString::fromStdString(r.finding).toHtmlEscaped());
        }
    verdict_->setText(html);
}

void FileInfoWindow::setFirmware(const QString& text) { firmware_->setText(text); }

void FileInfoWindow::setInformation(const std::vector<std::string>& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) out << QString::fromStdString(line);
    information_->setPlainText(out.join('\n'));
}

void FileInfoWindow::setStatistics(const std::vector<ColumnStatistic>& stats) {
    stats_ = stats;
    ensureRows(static_cast<int>(stats_.size()));
    for (size_t i = 0; i < stats_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        table_->setItem(row, 1,
                        new QTableWidgetItem(QString::fromStdString(StatisticMinText(stats_[i]))));
        table_->setItem(row, 2,
                        new QTableWidgetItem(QString::fromStdString(StatisticMaxText(stats_[i]))));
    }
}

QString FileInfoWindow::firmwareText() const { return firmware_->text(); }
QString FileInfoWindow::informationText() const { return information_->toPlainText(); }

void FileInfoWindow::selectRowOfStatistic(int row, int column) {
    if (row < 1 || row > static_cast<int>(stats_.size())) return;
    const ColumnStatistic& s = stats_[row - 1];
    // A statistic that took no value in this load has no row to go to.
    if (s.column <= 0 || (!s.minValue && !s.maxValue)) return;
    if (column == 1) emit selectRowRequested(s.minRow, s.column);
    if (column == 2) emit selectRowRequested(s.maxRow, s.column);
}

}  // namespace ts
