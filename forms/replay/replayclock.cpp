#include "replayclock.h"

namespace ts {

ReplayClock::ReplayClock(QObject* parent) : QObject(parent) {
    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplayClock::tick);
}

void ReplayClock::setTimeline(ReplayTimeline timeline) {
    pause();
    timeline_ = std::move(timeline);
}

void ReplayClock::play(int fromRow) {
    if (timeline_.lastRow() < 2 || playing()) return;
    if (fromRow < 1 || fromRow >= timeline_.lastRow()) fromRow = 1;
    startSeconds_ = timeline_.secondsOf(fromRow);
    lastDue_ = 0;  // the first tick selects the start row when it is not selected yet
    sinceStart_.start();
    timer_.start();
    emit playingChanged(true);
}

void ReplayClock::pause() {
    if (!playing()) return;
    timer_.stop();
    emit playingChanged(false);
}

void ReplayClock::setSpeed(int speed) {
    if (playing()) {
        startSeconds_ = playedSeconds();
        sinceStart_.start();
    }
    speed_ = speed;
}

double ReplayClock::playedSeconds() const {
    return startSeconds_ + static_cast<double>(sinceStart_.nsecsElapsed()) * 1e-9 * speed_;
}

void ReplayClock::tick() {
    const int row = timeline_.rowAt(playedSeconds());
    if (row != lastDue_) {
        lastDue_ = row;
        emit rowDue(row);
    }
    if (row >= timeline_.lastRow()) pause();
}

}  // namespace ts
