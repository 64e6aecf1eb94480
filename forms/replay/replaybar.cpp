#include "replaybar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "logtime.h"
#include "numbertext.h"
#include "replayclock.h"
#include "rowtimes.h"

namespace ts {

namespace {

int SliderValue(double seconds) {
    return static_cast<int>(std::lround(seconds * ReplayBar::kSliderSteps));
}

}  // namespace

ReplayBar::ReplayBar(QWidget* parent)
    : QWidget(parent),
      clock_(new ReplayClock(this)),
      play_(new QToolButton(this)),
      speedBox_(new QComboBox(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      time_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 4, 1);
    layout->setSpacing(4);
    // The table keeps the keyboard: its arrows move the point, Space plays and pauses.
    for (QWidget* w : {static_cast<QWidget*>(play_), static_cast<QWidget*>(speedBox_),
                       static_cast<QWidget*>(slider_)})
        w->setFocusPolicy(Qt::NoFocus);
    play_->setAutoRaise(true);
    for (const int speed : kReplaySpeeds)
        speedBox_->addItem(QStringLiteral("×%1").arg(speed), speed);
    speedBox_->setToolTip(QStringLiteral("Replay speed"));
    slider_->setToolTip(QStringLiteral("Replay position"));
    // Wide enough for the longest time, so the slider keeps its length while it plays.
    time_->setMinimumWidth(
        time_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00  00:00:00 / 00:00:00")));
    layout->addWidget(play_);
    layout->addWidget(speedBox_);
    layout->addWidget(slider_, 1);
    layout->addWidget(time_);

    connect(play_, &QToolButton::clicked, this, &ReplayBar::togglePlay);
    connect(speedBox_, &QComboBox::activated, this, [this] {
        clock_->setSpeed(speed());
        emit speedChanged(speed());
    });
    connect(slider_, &QSlider::valueChanged, this, &ReplayBar::chooseSliderTime);
    connect(clock_, &ReplayClock::rowDue, this, &ReplayBar::rowDue);
    connect(clock_, &ReplayClock::playingChanged, this, &ReplayBar::showPlaying);
    showPlaying(false);
    setLog(nullptr);
}

void ReplayBar::setLog(const LogTable* table) {
    table_ = table;
    timeColumn_ = table ? table->findColumn("time", 1) : -1;
    clock_->setTimeline(table ? ReplayTimeline::FromTable(*table) : ReplayTimeline());
    {
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, SliderValue(clock_->timeline().length()));
        slider_->setPageStep(std::max(1, slider_->maximum() / 20));
    }
    showRow(-1);
}

void ReplayBar::showRow(int row) {
    row_ = row;
    const ReplayTimeline& timeline = clock_->timeline();
    {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(row >= 1 ? SliderValue(timeline.secondsOf(row)) : 0);
    }
    if (timeline.lastRow() < 1) {
        time_->clear();
        return;
    }
    QString text;
    if (row >= 1 && timeColumn_ >= 0 && row <= timeline.lastRow()) {
        const std::string_view clock = TimeOfDayText(table_->cell(timeColumn_, row));
        if (!clock.empty()) text = QString::fromUtf8(clock.data(), clock.size()) + "  ";
    }
    const double at = row >= 1 ? timeline.secondsOf(row) : 0;
    text += QString::fromStdString(DurationText(at, Hours::FromAnHourOn)) + " / " +
            QString::fromStdString(DurationText(timeline.length(), Hours::FromAnHourOn));
    time_->setText(text);
}

void ReplayBar::togglePlay() {
    if (!isEnabled()) return;
    if (clock_->playing())
        clock_->pause();
    else
        clock_->play(row_);
}

void ReplayBar::pause() { clock_->pause(); }

bool ReplayBar::playing() const { return clock_->playing(); }

void ReplayBar::setSpeed(int speed) {
    const int index = speedBox_->findData(speed);
    if (index < 0) return;
    speedBox_->setCurrentIndex(index);
    clock_->setSpeed(speed);
}

int ReplayBar::speed() const { return speedBox_->currentData().toInt(); }

QString ReplayBar::timeText() const { return time_->text(); }

void ReplayBar::showPlaying(bool playing) {
    play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setToolTip(playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"));
}

void ReplayBar::chooseSliderTime(int value) {
    const int row = clock_->timeline().rowAt(static_cast<double>(value) / kSliderSteps);
    if (row >= 1 && row != row_) emit rowChosen(row);
}

}  // namespace ts
