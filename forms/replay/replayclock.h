#pragma once
// Plays a replay timeline against the wall clock: each tick names the row due at the time
// played since the start, so a slow step skips rows instead of falling behind.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "replaytimeline.h"

namespace ts {

class ReplayClock : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTickMs = 16;

    explicit ReplayClock(QObject* parent = nullptr);

    // Stops; a replay then walks these rows.
    void setTimeline(ReplayTimeline timeline);
    const ReplayTimeline& timeline() const { return timeline_; }

    // From this row's time on; from the last row (or none) it starts over at the first.
    void play(int fromRow);
    void pause();
    bool playing() const { return timer_.isActive(); }
    // Times the log's pace; a running replay goes on from where it is.
    void setSpeed(int speed);
    int speed() const { return speed_; }

  signals:
    void rowDue(int row);
    void playingChanged(bool playing);

  private:
    void tick();
    double playedSeconds() const;

    ReplayTimeline timeline_;
    QTimer timer_;
    QElapsedTimer sinceStart_;
    double startSeconds_ = 0;  // replay seconds when sinceStart_ started
    int speed_ = 1;
    int lastDue_ = 0;
};

}  // namespace ts
