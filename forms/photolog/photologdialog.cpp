#include "photologdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>
#include <condition_variable>
#include <mutex>

#include "datetimevalue.h"
#include "geotagcopy.h"
#include "logtable.h"
#include "photoanchor.h"
#include "photofiles.h"
#include "photologjob.h"
#include "phototime.h"
#include "settingsstore.h"
#include "userdialogs.h"

namespace ts {

namespace {

constexpr int kMaxStartPosition = 99999999;
constexpr int kMaxGapSeconds = 86400;
constexpr int kDefaultMaxGap = 10;
const QTime kInitialGpsTime(9, 14, 43);

// All picture types first, then one entry per type. Both spellings of each pattern, since
// file name filters are case-sensitive here.
QString PictureFilter() {
    const struct {
        const char* caption;
        const char* extension;
    } kTypes[] = {{"GIF Image", "gif"},
                  {"Portable Network Graphics", "png"},
                  {"JPEG Image File", "jpg"},
                  {"JPEG Image File", "jpeg"},
                  {"Bitmaps", "bmp"},
                  {"TIFF Images", "tif"},
                  {"TIFF Images", "tiff"},
                  {"Icons", "ico"},
                  {"Enhanced Metafiles", "emf"},
                  {"Metafiles", "wmf"}};
    QStringList all, entries;
    for (const auto& t : kTypes) {
        const QString ext = QString::fromLatin1(t.extension);
        const QString patterns = "*." + ext + " *." + ext.toUpper();
        all << patterns;
        entries << QString::fromLatin1(t.caption) + " (" + patterns + ")";
    }
    return "All (" + all.join(' ') + ");;" + entries.join(";;");
}

// A time picker's value: its fixed date and the time of day it shows.
double PickerValue(const QTimeEdit* picker) {
    return PickerDate() + picker->time().msecsSinceStartOfDay() / kMsPerDay;
}

// Setting a picker from the program runs no handler.
void SetPicker(QTimeEdit* picker, double value) {
    const QSignalBlocker block(picker);
    picker->setTime(QTime::fromMSecsSinceStartOfDay(TimeOfDayMs(value)));
}

QTimeEdit* NewTimePicker(QWidget* parent, QTime time) {
    auto* picker = new QTimeEdit(time, parent);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

PhotoLogFormat FormatOf(int index) {
    return index == 1   ? PhotoLogFormat::Pix4D
           : index == 2 ? PhotoLogFormat::Kml
                        : PhotoLogFormat::Agisoft;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Every tenth photo from the first, the run waits until the window has shown its progress.
bool WaitsForTheWindow(int done) { return done > 0 && (done - 1) % 10 == 0; }

}  // namespace

// What a run on its thread shares with the dialog: the stop and cancel flags, and how far the
// window has shown the progress. The window is never more than ten photos behind, so an Escape
// stops the run where it did when the run went on the window's own thread.
struct PhotoLogDialog::Run {
    PhotoLogJobControl control;

    void shown(int done) {
        {
            const std::lock_guard lock(mutex);
            shownUpTo = done;
        }
        change.notify_all();
    }
    void waitShown(int done) {
        std::unique_lock lock(mutex);
        change.wait(lock, [&] { return shownUpTo >= done || released; });
    }
    // The window shows nothing more: the run no longer waits for it.
    void release() {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        change.notify_all();
    }

  private:
    std::mutex mutex;
    std::condition_variable change;
    int shownUpTo = 0;
    bool released = false;
};

PhotoLogDialog::PhotoLogDialog(SettingsStore& settings, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), dialogs_(dialogs) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);
    buildLayout();
    applySettings();

    connect(browse_, &QToolButton::clicked, this, &PhotoLogDialog::choosePhoto);
    connect(startPosition_, &QSpinBox::valueChanged, this, &PhotoLogDialog::startPositionChanged);
    connect(gpsTime_, &QTimeEdit::timeChanged, this, &PhotoLogDialog::gpsTimeChanged);
    connect(timeDiff_, &QTimeEdit::timeChanged, this, &PhotoLogDialog::timeDiffChanged);
    connect(timeSource_, &QComboBox::currentIndexChanged, this, [this] {
        if (!photoFile_->text().isEmpty()) showChosenPhotoTime();
    });
    connect(interpolate_, &QCheckBox::toggled, maxGap_, &QSpinBox::setEnabled);
    connect(writeExif_, &QCheckBox::toggled, exifFolder_, &QLineEdit::setEnabled);
    connect(start_, &QPushButton::clicked, this, &PhotoLogDialog::startPhotoRun);
    connect(close_, &QPushButton::clicked, this, &PhotoLogDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &PhotoLogDialog::cancelPhotoRun);
    connect(&job_, &QFutureWatcherBase::finished, this, &PhotoLogDialog::photoRunEnded);
}

PhotoLogDialog::~PhotoLogDialog() { stopPhotoRun(); }

void PhotoLogDialog::buildLayout() {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;

    grid->addWidget(new QLabel(QStringLiteral("Select matching photo file:"), this), row++, 0, 1,
                    3);
    photoFile_ = new QLineEdit(this);
    photoFile_->setMinimumWidth(360);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("..."));
    grid->addWidget(photoFile_, row, 0, 1, 2);
    grid->addWidget(browse_, row++, 2);
    fileTime_ = new QLabel(this);
    UserDialogs::MakePlain(fileTime_);  // the reason may name the photo
    QFont bold = fileTime_->font();
    bold.setBold(true);
    fileTime_->setFont(bold);
    grid->addWidget(fileTime_, row++, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Photo times from:"), this), row, 0);
    timeSource_ = new QComboBox(this);
    timeSource_->addItems({QStringLiteral("File time"), QStringLiteral("EXIF original time")});
    grid->addWidget(timeSource_, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("GPX file: start at position:"), this), row, 0);
    startPosition_ = new QSpinBox(this);
    startPosition_->setRange(1, kMaxStartPosition);
    startPosition_->setValue(1);
    grid->addWidget(startPosition_, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("or at time:"), this), row, 0);
    gpsTime_ = NewTimePicker(this, kInitialGpsTime);
    grid->addWidget(gpsTime_, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("or with time diff:"), this), row, 0);
    auto* diffRow = new QHBoxLayout();
    diffPositive_ = new QRadioButton(QStringLiteral("+"), this);
    diffNegative_ = new QRadioButton(QStringLiteral("-"), this);
    diffPositive_->setFont(bold);
    diffNegative_->setFont(bold);
    diffPositive_->setChecked(true);
    auto* signs = new QButtonGroup(this);
    signs->addButton(diffPositive_);
    signs->addButton(diffNegative_);
    timeDiff_ = NewTimePicker(this, QTime(0, 0));
    diffRow->addWidget(diffPositive_);
    diffRow->addWidget(diffNegative_);
    diffRow->addWidget(timeDiff_, 1);
    grid->addLayout(diffRow, row++, 1);

    auto* between = new QHBoxLayout();
    interpolate_ = new QCheckBox(QStringLiteral("Positions between track points up to"), this);
    maxGap_ = new QSpinBox(this);
    maxGap_->setRange(1, kMaxGapSeconds);
    maxGap_->setValue(kDefaultMaxGap);
    maxGap_->setSuffix(QStringLiteral(" s apart"));
    maxGap_->setEnabled(false);
    between->addWidget(interpolate_);
    between->addWidget(maxGap_);
    between->addStretch(1);
    grid->addLayout(between, row++, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Output file name:"), this), row, 0);
    outputName_ = new QLineEdit(QStringLiteral("photolog.txt"), this);
    grid->addWidget(outputName_, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("Data format:"), this), row, 0);
    dataFormat_ = new QComboBox(this);
    dataFormat_->addItems({QStringLiteral("Agisoft (tabulator seperated)"),
                           QStringLiteral("Pix 4D (comma separated)"),
                           QStringLiteral("KML format")});
    grid->addWidget(dataFormat_, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("Photo height:"), this), row, 0);
    height_ = new QComboBox(this);
    height_->addItems(
        {QStringLiteral("barometric above take-off"), QStringLiteral("above sea level")});
    grid->addWidget(height_, row++, 1);

    auto* copies = new QHBoxLayout();
    writeExif_ = new QCheckBox(
        QStringLiteral("Also write positions into copies of the photos, in folder:"), this);
    exifFolder_ = new QLineEdit(QStringLiteral("geotagged"), this);
    exifFolder_->setEnabled(false);
    copies->addWidget(writeExif_);
    copies->addWidget(exifFolder_, 1);
    grid->addLayout(copies, row++, 0, 1, 3);

    auto* progressRow = new QHBoxLayout();
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    cancel_->setEnabled(false);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancel_);
    grid->addLayout(progressRow, row++, 0, 1, 3);

    messages_ = new QPlainTextEdit(this);
    messages_->setReadOnly(true);
    messages_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messages_->setMinimumHeight(160);
    grid->addWidget(messages_, row++, 0, 1, 3);

    auto* buttons = new QHBoxLayout();
    start_ = new QPushButton(QStringLiteral("Start..."), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    start_->setAutoDefault(false);
    close_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    grid->addLayout(buttons, row, 0, 1, 3);
}

void PhotoLogDialog::applySettings() {
    const PhotoLogSettings s = settings_.loadPhotoLog();
    dataFormat_->setCurrentIndex(s.dataFormat);
    timeSource_->setCurrentIndex(s.exifTime ? 1 : 0);
    interpolate_->setChecked(s.interpolate);
    maxGap_->setValue(s.maxGapSeconds);
    maxGap_->setEnabled(s.interpolate);
    height_->setCurrentIndex(s.seaHeight ? 1 : 0);
    writeExif_->setChecked(s.writeExif);
    exifFolder_->setText(s.exifFolder);
    exifFolder_->setEnabled(s.writeExif);
    const QSignalBlocker block(timeDiff_);
    timeDiff_->setTime(s.timeDiff);
    (s.diffNegative ? diffNegative_ : diffPositive_)->setChecked(true);
}

void PhotoLogDialog::saveSettings() {
    PhotoLogSettings s;
    s.dataFormat = dataFormat_->currentIndex();
    s.timeDiff = timeDiff_->time();
    s.diffNegative = diffNegative_->isChecked();
    s.exifTime = timeSource() == PhotoTimeSource::Exif;
    s.interpolate = interpolate_->isChecked();
    s.maxGapSeconds = maxGap_->value();
    s.seaHeight = height_->currentIndex() == 1;
    s.writeExif = writeExif_->isChecked();
    if (const QString folder = exifFolder_->text().trimmed(); !folder.isEmpty())
        s.exifFolder = folder;
    settings_.savePhotoLog(s);
}

void PhotoLogDialog::prepare(const LogTable& table, const QString& logFile, int selectedRow) {
    table_ = &table;
    logFile_ = logFile;
    setStartPosition(selectedRow >= 1 ? selectedRow : 1);
}

int PhotoLogDialog::openOn(const LogTable& table, const QString& logFile, int selectedRow) {
    prepare(table, logFile, selectedRow);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int result = exec();
    // The dialog closes only once a run has ended, unless the program quits under it.
    stopPhotoRun();
    return result;
}

void PhotoLogDialog::done(int result) {
    // Closing during a run cancels it; the dialog closes when it has ended.
    if (running_) {
        cancelPhotoRun();
        closeWhenEnded_ = true;
        closeResult_ = result;
        return;
    }
    saveSettings();
    QDialog::done(result);
}

void PhotoLogDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        done(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

void PhotoLogDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    qApp->installEventFilter(this);
}

void PhotoLogDialog::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool PhotoLogDialog::eventFilter(QObject* watched, QEvent* event) {
    // Escape stops a run; with none going it closes the dialog, as usual.
    if (running_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            run_->control.stop = true;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PhotoLogDialog::setStartPosition(int row) {
    {
        const QSignalBlocker block(startPosition_);
        startPosition_->setValue(row);
    }
    startPositionChanged();
}

void PhotoLogDialog::setAnchorFound(bool found) {
    anchorFound_ = found;
    QPalette p = startPosition_->palette();
    p.setColor(QPalette::Text, found ? Qt::black : Qt::red);
    startPosition_->setPalette(p);
}

PhotoTimeSource PhotoLogDialog::timeSource() const {
    return timeSource_->currentIndex() == 1 ? PhotoTimeSource::Exif : PhotoTimeSource::File;
}

// Like an unreadable file time, a missing EXIF time counts as 0 in the anchor searches.
double PhotoLogDialog::chosenPhotoTime() const {
    return ReadPhotoTime(photoFile_->text(), timeSource()).value.value_or(0.0);
}

void PhotoLogDialog::showChosenPhotoTime() {
    const PhotoTime t = ReadPhotoTime(photoFile_->text(), timeSource());
    fileTime_->setText(QString::fromStdString(t.value ? ClockTextOf(*t.value) : t.reason));
}

void PhotoLogDialog::choosePhoto() {
    const QString path = dialogs_.openFileName(this, PictureFilter());
    if (path.isEmpty()) return;
    photoFile_->setText(path);
    showChosenPhotoTime();
    timeDiffChanged();
}

void PhotoLogDialog::startPositionChanged() {
    if (table_)
        if (const auto time = AnchorTimeOfRow(*table_, startPosition_->value()))
            SetPicker(gpsTime_, *time);
    setAnchorFound(true);
}

void PhotoLogDialog::gpsTimeChanged() {
    const int row = table_ ? FindAnchorByTime(*table_, PickerValue(gpsTime_)) : 0;
    if (row == 0) {
        setAnchorFound(false);
        return;
    }
    setStartPosition(row);
    setAnchorFound(true);
    if (!QFileInfo::exists(photoFile_->text())) return;
    const TimeDiff d = DiffBetween(chosenPhotoTime(), PickerValue(gpsTime_));
    (d.positive ? diffPositive_ : diffNegative_)->setChecked(true);
    SetPicker(timeDiff_, d.diff);
}

void PhotoLogDialog::timeDiffChanged() {
    if (photoFile_->text().isEmpty()) return;
    const int row = table_ ? FindAnchorByDiff(*table_, chosenPhotoTime(), PickerValue(timeDiff_),
                                              diffPositive_->isChecked())
                           : 0;
    if (row > 0) setStartPosition(row);
    setAnchorFound(row > 0);
}

void PhotoLogDialog::setRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    close_->setEnabled(!running);
    cancel_->setEnabled(running);
}

void PhotoLogDialog::addMessage(const QString& line) { messages_->appendPlainText(line); }

void PhotoLogDialog::showProgress(int done, int total) {
    progress_->setMaximum(std::max(total, 1));
    progress_->setValue(done);
}

void PhotoLogDialog::startPhotoRun() {
    if (running_ || !table_) return;
    if (!anchorFound_) {
        dialogs_.critical(this, QStringLiteral("ERROR"), QString::fromLatin1(kNoAnchorText));
        return;
    }
    focused_ = focusWidget();
    run_ = std::make_shared<Run>();
    setRunning(true);
    progress_->setValue(0);

    const QString photo = photoFile_->text();
    showChosenPhotoTime();
    PhotoLogJobOptions job;
    job.format = FormatOf(dataFormat_->currentIndex());
    job.outputName = LocalPath(outputName_->text());
    PhotoRunOptions& options = job.run;
    options.photoPath = photo;
    options.anchorRow = startPosition_->value();
    options.logFile = logFile_;
    options.timeSource = timeSource();
    options.interpolate = interpolate_->isChecked();
    options.maxGapSeconds = maxGap_->value();
    options.height = height_->currentIndex() == 1 ? PhotoHeight::Sea : PhotoHeight::Baro;
    // An empty folder name is the default one, not the photos' own folder.
    if (writeExif_->isChecked())
        options.geotagFolder = exifFolder_->text().trimmed().isEmpty()
                                   ? QStringLiteral("geotagged")
                                   : exifFolder_->text().trimmed();

    // The run reports from its thread; the reports reach the window in the order they left.
    const auto show = [this](auto what) {
        QMetaObject::invokeMethod(this, std::move(what), Qt::QueuedConnection);
    };
    PhotoLogJobCallbacks callbacks;
    callbacks.clearMessages = [show, this] { show([this] { messages_->clear(); }); };
    callbacks.message = [show, this](const std::string& line) {
        show([this, text = QString::fromStdString(line)] { addMessage(text); });
    };
    callbacks.folderCollected = [show, this](const QString& folder) {
        show([this, folder] { setWindowTitle(folder); });
    };
    callbacks.progress = [show, this, run = run_](int done, int total) {
        show([this, run, done, total] {
            showProgress(done, total);
            run->shown(done);
        });
        if (WaitsForTheWindow(done)) run->waitShown(done);
    };

    // A busy cursor, not a wait cursor: Cancel and Escape still work.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    job_.setFuture(QtConcurrent::run(
        [table = table_, job = std::move(job), callbacks = std::move(callbacks), run = run_] {
            return RunPhotoLogJob(*table, job, callbacks, run->control);
        }));
}

void PhotoLogDialog::cancelPhotoRun() {
    if (running_) run_->control.cancel();
}

void PhotoLogDialog::stopPhotoRun() {
    if (!running_) return;
    run_->control.cancel();
    run_->release();
    job_.waitForFinished();
    setRunning(false);
    QGuiApplication::restoreOverrideCursor();
}

void PhotoLogDialog::photoRunEnded() {
    if (!running_ || !job_.isFinished()) return;
    const PhotoLogJobResult result = job_.result();
    setRunning(false);
    QGuiApplication::restoreOverrideCursor();
    if (focused_) focused_->setFocus();
    if (!result.error.empty())
        dialogs_.critical(this, QStringLiteral("ERROR"), QString::fromStdString(result.error));
    else if (!result.run.aborted && !result.cancelled)
        emit photosPlaced(result.placed);
    if (closeWhenEnded_) {
        closeWhenEnded_ = false;
        done(closeResult_);
    }
}

}  // namespace ts
