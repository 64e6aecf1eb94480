#pragma once
// Ticks of a latitude, longitude or point axis with as many decimals as the zoom needs
// (charts/coordinateticks), spaced for the labels' room at the axis's length.
#include <qcustomplot.h>

namespace ts {

class CoordinateAxisTicker : public QCPAxisTicker {
  public:
    // `axis` is the axis the ticker serves: its length and tick label font space the labels.
    explicit CoordinateAxisTicker(const QCPAxis* axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    const QCPAxis* axis_;
};

}  // namespace ts
