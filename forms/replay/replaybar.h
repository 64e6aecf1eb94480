#pragma once
// The replay controls under the log table: play/pause, the speed, a slider over the flight's
// time and the time of the selected point. The bar follows the selected row, and a replay
// starts from it.
#include <QWidget>

#include "logtable.h"

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace ts {

class ReplayClock;

class ReplayBar : public QWidget {
    Q_OBJECT
  public:
    // Slider steps per second of replay time.
    static constexpr int kSliderSteps = 10;

    explicit ReplayBar(QWidget* parent = nullptr);

    // A new log: stopped, at its start. The bar reads the table's times until the next call.
    void setLog(const LogTable* table);
    // The selected row: slider and time follow it.
    void showRow(int row);

    void togglePlay();
    void pause();
    bool playing() const;
    void setSpeed(int speed);
    int speed() const;

    QToolButton* playButton() const { return play_; }
    QComboBox* speedBox() const { return speedBox_; }
    QSlider* slider() const { return slider_; }
    QString timeText() const;

  signals:
    // The replay has reached this row.
    void rowDue(int row);
    // The user moved the slider to this row's time.
    void rowChosen(int row);
    // The user chose another speed.
    void speedChanged(int speed);

  private:
    void showPlaying(bool playing);
    void chooseSliderTime(int value);

    ReplayClock* clock_;
    QToolButton* play_;
    QComboBox* speedBox_;
    QSlider* slider_;
    QLabel* time_;
    const LogTable* table_ = nullptr;
    int timeColumn_ = -1;
    int row_ = -1;
};

}  // namespace ts
