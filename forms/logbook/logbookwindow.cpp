/*
 * Builds the logbook window and keeps its three tabs in step with the scan job. scan() starts the
 * job and shows the progress widgets; the job's signals bring the known flights, the counts and
 * the end back to showFlights() and scanDone(). showFlights() is the one place that refills the
 * model, and it then recomputes totals and trends from the model's flights. The table sits on a
 * sorting and filtering proxy, so its row numbers are proxy rows and paths are read through
 * kPathRole. Opening and comparing flights is left to whoever listens to the signals.
 */
#include "logbookwindow.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "flightcheck.h"
#include "flightsmodel.h"
#include "logbookscanjob.h"
#include "numbertext.h"
#include "settingsstore.h"
#include "totals.h"
#include "trendplot.h"
#include "trends.h"
#include "userdialogs.h"

namespace ts {
namespace {

// The scan takes paths as byte strings, so the name is put in the encoding Qt uses for file names.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QTableWidget* TotalsTable(const QString& what, QWidget* parent) {
    auto* table = new QTableWidget(0, 4, parent);
    table->setHorizontalHeaderLabels({what, QStringLiteral("Flights"),
                                      QStringLiteral("Flight time"),
                                      QStringLiteral("Distance (km)")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void FillTotals(QTableWidget* table, const std::vector<LogbookTotal>& totals) {
    // Sets the row count first, as setItem() needs the cell to exist. Surplus rows of an earlier,
    // longer list go with it, and setItem() deletes the item it replaces.
    table->setRowCount(static_cast<int>(totals.size()));
    for (int r = 0; r < static_cast<int>(totals.size()); ++r) {
        const LogbookTotal& t = totals[static_cast<size_t>(r)];
        const QString cells[] = {
            t.name.empty() ? QStringLiteral("(none)") : QString::fromStdString(t.name),
            QString::number(t.flights),
            QString::fromStdString(DurationText(t.flightSeconds, Hours::NoSeconds)),
            QString::fromStdString(CommaFixedText(t.metres / 1000, 1))};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
}

}  // namespace

LogbookWindow::LogbookWindow(std::string dbPath, SettingsStore& settings, UserDialogs& dialogs,
                             const CheckSettings& checks, const ErrorCodeTexts& errorCodes,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      dbPath_(std::move(dbPath)),
      settings_(settings),
      dialogs_(dialogs),
      checks_(checks),
      folders_(settings.loadLogbook().folders),
      job_(std::make_unique<LogbookScanJob>(&checks, &errorCodes)) {
    setWindowTitle(QStringLiteral("Logbook"));
    resize(1000, 640);
    auto* column = new QVBoxLayout(this);

    // The folders, and the scan's progress beside them.
    auto* top = new QHBoxLayout();
    folderList_ = new QListWidget(this);
    folderList_->setMaximumHeight(90);
    folderList_->addItems(folders_);
    top->addWidget(folderList_, 1);
    auto* buttons = new QVBoxLayout();
    auto* add = new QPushButton(QStringLiteral("Add folder..."), this);
    auto* remove = new QPushButton(QStringLiteral("Remove folder"), this);
    scanButton_ = new QPushButton(QStringLiteral("Scan"), this);
    for (QPushButton* b : {add, remove, scanButton_}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    column->addLayout(top);
    connect(add, &QPushButton::clicked, this, [this] {
        // The dialog is given the first kept folder, or an empty string when there is none, since
        // value() tolerates a missing index.
        const QString folder =
            dialogs_.folderName(this, QStringLiteral("Add a folder of logs"), folders_.value(0));
        if (!folder.isEmpty()) addFolder(folder);
    });
    connect(remove, &QPushButton::clicked, this,
            [this] { removeFolder(folderList_->currentRow()); });
    connect(scanButton_, &QPushButton::clicked, this, [this] { scan(); });

    auto* progressRow = new QHBoxLayout();
    progress_ = new QProgressBar(this);
    progress_->setFixedHeight(17);
    progress_->hide();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &LogbookWindow::cancelScan);
    status_ = new QLabel(this);
    // The status can hold a folder's name, which must not be read as markup.
    status_->setTextFormat(Qt::PlainText);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancel_);
    progressRow->addWidget(status_, 1);
    column->addLayout(progressRow);

    tabs_ = new QTabWidget(this);
    column->addWidget(tabs_, 1);

    // Flights.
    auto* flights = new QWidget(tabs_);
    auto* flightColumn = new QVBoxLayout(flights);
    auto* filterRow = new QHBoxLayout();
    filter_ = new QLineEdit(flights);
    filter_->setPlaceholderText(QStringLiteral("Filter: log, pilot, airframe, verdict..."));
    filter_->setClearButtonEnabled(true);
    filterRow->addWidget(filter_, 1);
    compare_ = new QPushButton(QStringLiteral("Compare"), flights);
    compare_->setToolTip(QStringLiteral("Compare 2 to 4 flights chosen in the table"));
    filterRow->addWidget(compare_);
    flightColumn->addLayout(filterRow);
    model_ = new FlightsModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(FlightsModel::kSortRole);
    // With -1 the filter matches any column. It looks at the displayed text, so the Log column
    // matches on the file name and not on the folder.
    proxy_->setFilterKeyColumn(-1);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
    table_ = new QTableView(flights);
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(FlightsModel::Start, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    flightColumn->addWidget(table_, 1);
    tabs_->addTab(flights, QStringLiteral("Flights"));
    // The index belongs to the proxy, which passes the role on to the model, so no mapping to a
    // source row is needed.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        emit openRequested(index.data(FlightsModel::kPathRole).toString());
    });
    // Must follow setModel(), which gives the table a new selection model; a connection made
    // earlier would watch the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LogbookWindow::updateCompare);
    connect(compare_, &QPushButton::clicked, this, [this] {
        const QStringList logs = selectedLogs();
        if (logs.size() >= 2 && logs.size() <= kMaxCompared) emit compareRequested(logs);
    });
    // Nothing is selected yet, so this leaves the Compare button disabled.
    updateCompare();

    // Totals.
    auto* totals = new QWidget(tabs_);
    auto* totalsRow = new QHBoxLayout(totals);
    airframeTotals_ = TotalsTable(QStringLiteral("Airframe"), totals);
    pilotTotals_ = TotalsTable(QStringLiteral("Pilot"), totals);
    totalsRow->addWidget(airframeTotals_);
    totalsRow->addWidget(pilotTotals_);
    tabs_->addTab(totals, QStringLiteral("Totals"));

    // Trends.
    auto* scroll = new QScrollArea(tabs_);
    scroll->setWidgetResizable(true);
    auto* trends = new QWidget(scroll);
    trendColumn_ = new QVBoxLayout(trends);
    noTrends_ = new QLabel(QStringLiteral("No trend flagged."), trends);
    trendColumn_->addWidget(noTrends_);
    // The stretch stays the last item of the column, and showTrends() relies on that when it
    // inserts charts.
    trendColumn_->addStretch();
    scroll->setWidget(trends);
    tabs_->addTab(scroll, QStringLiteral("Trends"));

    connect(job_.get(), &LogbookScanJob::flightsKnown, this, &LogbookWindow::showFlights);
    connect(job_.get(), &LogbookScanJob::progress, this, [this](int done, int total) {
        progress_->setRange(0, std::max(total, 1));
        // A range of 0 to 0 would show the busy animation, so a total of 0 gives 0 to 1 instead.
        progress_->setValue(done);
        status_->setText(QStringLiteral("Reading %1 of %2 logs").arg(done).arg(total));
    });
    connect(job_.get(), &LogbookScanJob::finished, this, &LogbookWindow::scanDone);
}

// Defined here because the unique_ptr needs the complete LogbookScanJob to delete it. Deleting the
// job cancels a running scan and waits for it, which happens before the child widgets are
// destroyed.
LogbookWindow::~LogbookWindow() = default;

void LogbookWindow::open() {
    show();
    raise();
    activateWindow();
    // Each opening scans again; if a scan is still running, this call changes nothing.
    scan();
}

void LogbookWindow::addFolder(const QString& folder) {
    // Cleaning turns "/logs/" into "/logs", so the duplicate test below catches both spellings.
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || folders_.contains(clean)) return;
    folders_ << clean;
    folderList_->addItem(clean);
    saveFolders();
    // During a running scan this is refused: the folder is kept and listed, but is read only by
    // the next scan.
    scan();
}

void LogbookWindow::removeFolder(int index) {
    // The list widget gives -1 as its current row when it has none.
    if (index < 0 || index >= folders_.size()) return;
    folders_.removeAt(index);
    // folders_ and the list widget hold the same folders in the same order, so one index serves
    // both. takeItem() hands the item over, so it must be deleted here. The flights shown stay
    // until the next scan.
    delete folderList_->takeItem(index);
    saveFolders();
}

void LogbookWindow::saveFolders() {
    settings_.saveLogbook({folders_});
    settings_.sync();
}

bool LogbookWindow::scan() {
    std::vector<std::string> folders;
    for (const QString& f : folders_) folders.push_back(LocalPath(f));
    // The widgets below are touched only once the job has started, so a refused call doesn't
    // disturb the progress of the running scan.
    if (!job_->start(dbPath_, folders)) return false;
    scanButton_->setEnabled(false);
    progress_->setRange(0, 0);  // busy until the count of logs to read is known
    progress_->show();
    cancel_->show();
    status_->setText(folders.empty() ? QString() : QStringLiteral("Looking for logs..."));
    return true;
}

// Only asks the job to stop. The buttons and the progress bar change back in scanDone(), when the
// job has really ended.
void LogbookWindow::cancelScan() { job_->cancel(); }

bool LogbookWindow::scanning() const { return job_->running(); }

void LogbookWindow::showFlights(const std::vector<LogbookFlight>& flights) {
    // The chosen flights stay chosen across the refresh.
    const QStringList chosen = selectedLogs();
    // The selection had to be read before this call, as the model reset clears it.
    model_->setFlights(flights);
    // Walks the proxy's rows, so a chosen flight that is filtered out or gone from the list is not
    // selected again. Select adds to the selection, which lets several rows build up.
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const QModelIndex index = proxy_->index(r, 0);
        if (chosen.contains(index.data(FlightsModel::kPathRole).toString()))
            table_->selectionModel()->select(
                index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    table_->resizeColumnsToContents();
    showTotals();
    showTrends();
}

void LogbookWindow::scanDone() {
    const LogbookScanJob::Result& result = job_->result();
    progress_->hide();
    cancel_->hide();
    scanButton_->setEnabled(true);
    // After an error the table keeps the flights it already shows, since the result has none to
    // offer.
    if (!result.error.empty()) {
        status_->clear();
        dialogs_.critical(this, QStringLiteral("ERROR"), QString::fromStdString(result.error));
        emit scanFinished();
        return;
    }
    if (!result.notes.empty())
        dialogs_.warning(this, QStringLiteral("WARNING"),
                         QString::fromStdString(result.notes).trimmed());
    showFlights(result.flights);
    const ScanReport& r = result.report;
    QString text = r.cancelled ? QStringLiteral("Scan cancelled: ") : QString();
    // For example, 12 flights in the logbook, 5 logs found, 3 read and 1 failed give "12 flights;
    // 5 logs found, 3 read, 1 could not be read".
    text += QStringLiteral("%1 flights; %2 logs found, %3 read")
                .arg(result.flights.size())
                .arg(r.found)
                .arg(r.readLogs.size());
    if (!r.failed.empty()) text += QStringLiteral(", %1 could not be read").arg(r.failed.size());
    // Only the first missing folder is named, however many there are.
    if (!r.missingFolders.empty())
        text +=
            QStringLiteral("; not found: %1").arg(QString::fromStdString(r.missingFolders.front()));
    status_->setText(text);
    status_->setToolTip(QString::fromStdString(r.said).trimmed());
    emit scanFinished();
}

void LogbookWindow::showTotals() {
    // Totals cover all flights in the model, whatever the filter hides in the table.
    FillTotals(airframeTotals_, TotalsBy(model_->flights(), TotalBy::Airframe));
    FillTotals(pilotTotals_, TotalsBy(model_->flights(), TotalBy::Pilot));
}

void LogbookWindow::showTrends() {
    // Deleting a chart also takes it out of the layout, so the column is back to the label and the
    // stretch.
    for (TrendPlot* p : trendPlots_) delete p;
    trendPlots_.clear();
    // Findings and series come from the same flights and are paired by airframe, trend and
    // subject. The inner loop stops at the first match, so a finding gets at most one chart, and
    // none if no series fits.
    const std::vector<TrendFinding> findings = FlaggedTrends(model_->flights(), checks_);
    const std::vector<TrendSeries> series = TrendSeriesOf(model_->flights());
    for (const TrendFinding& f : findings)
        for (const TrendSeries& s : series)
            if (s.airframe == f.airframe && s.trend == f.trend && s.subject() == f.subject) {
                auto* plot = new TrendPlot(s, f, trendColumn_->parentWidget());
                // Inserts just above the stretch. With the label and the stretch the count is 2,
                // so the first chart goes to position 1 and the next to 2, in the order of the
                // findings.
                trendColumn_->insertWidget(trendColumn_->count() - 1, plot);
                trendPlots_.push_back(plot);
                break;
            }
    noTrends_->setVisible(trendPlots_.empty());
    // Index 2 is the Trends tab, the third one added in the constructor; a change to the tab order
    // must be followed here.
    tabs_->setTabText(2, trendPlots_.empty()
                             ? QStringLiteral("Trends")
                             : QStringLiteral("Trends (%1)").arg(trendPlots_.size()));
}

QStringList LogbookWindow::selectedLogs() const {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    // The selection model promises no order, so rows are sorted by their place in the table. The
    // order matters: when the shown log isn't among them, LogbookActions loads the first path as
    // the main log.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList logs;
    for (const QModelIndex& index : rows) logs << index.data(FlightsModel::kPathRole).toString();
    return logs;
}

// Runs on each selection change and enables Compare for 2 to kMaxCompared flights.
void LogbookWindow::updateCompare() {
    const qsizetype n = selectedLogs().size();
    compare_->setEnabled(n >= 2 && n <= kMaxCompared);
}

}  // namespace ts
