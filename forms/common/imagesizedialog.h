#pragma once
// "Image size": the width and height an image is drawn at, the suggested size at first and the
// window's own one click away, and how many pixels a PNG gets for each (the screen's scale).
#include <QDialog>
#include <QSize>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace ts {

struct ImageSizeChoice {
    QSize size;
    double scale = 1;
};

class ImageSizeDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kMinSide = 100;
    static constexpr int kMaxSide = 10000;

    ImageSizeDialog(QWidget* parent, QSize suggested, QSize window, double scale);

    ImageSizeChoice choice() const;
    QSpinBox* widthBox() const { return width_; }
    QSpinBox* heightBox() const { return height_; }
    QDoubleSpinBox* scaleBox() const { return scale_; }
    QPushButton* windowSizeButton() const { return windowSize_; }

  private:
    QSpinBox* width_;
    QSpinBox* height_;
    QDoubleSpinBox* scale_;
    QPushButton* windowSize_;
};

}  // namespace ts
