/*
 * Draws one flagged trend as a small chart with a heading and the finding's text above it.
 * Everything happens in the constructor: the series gives the points, the finding gives the
 * baseline, and the trend's definition gives the id and the unit. The axes are fitted to both
 * graphs first and widened afterwards, so the data must be set before that.
 */
#include "trendplot.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QVBoxLayout>

#include "flightcheck.h"
#include "numbertext.h"

namespace ts {

TrendPlot::TrendPlot(const TrendSeries& series, const TrendFinding& finding, QWidget* parent)
    : QWidget(parent), plot_(new QCustomPlot(this)) {
    // series.trend is used as an index without a check, so it must be a valid position in the
    // definitions.
    const TrendDefinition& definition = TrendDefinitions()[series.trend];
    title_ = QStringLiteral("%1 · %2 · %3")
                 .arg(QString::fromStdString(series.airframe),
                      QString::fromStdString(series.subject()), QString::fromUtf8(definition.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* heading = new QLabel(title_, this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(heading);
    auto* text = new QLabel(QString::fromStdString(finding.finding), this);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    plot_->setMinimumHeight(kHeight);
    layout->addWidget(plot_);

    QVector<double> keys, values;
    for (size_t i = 0; i < series.values.size(); ++i) {
        // Flights are numbered from 1 along the axis.
        keys << static_cast<double>(i + 1);
        values << series.values[i];
    }
    QCPGraph* graph = plot_->addGraph();
    // The true says that the keys are already in ascending order, which spares QCustomPlot the
    // sorting.
    graph->setData(keys, values, true);
    graph->setPen(QPen(QColor(30, 90, 180), 1.5));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    graph->setName(QStringLiteral("flights"));

    // The baseline as a line of two points, so the axes take it into their range.
    QCPGraph* baseline = plot_->addGraph();
    // The max keeps the two points apart when there is a single value: the line runs from 1 to 2
    // then, and from 1 to 5 for five values.
    baseline->setData({1.0, std::max(2.0, static_cast<double>(keys.size()))},
                      {finding.baseline, finding.baseline}, true);
    baseline->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    baseline->setName(QStringLiteral("baseline %1")
                          .arg(QString::fromStdString(
                              CommaFixedText(finding.baseline, TrendDecimals(series.trend)))));

    plot_->xAxis->setLabel(QStringLiteral("flight"));
    plot_->yAxis->setLabel(QString::fromUtf8(definition.unit));
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(font().family(), 8));
    plot_->rescaleAxes();
    const QCPRange y = plot_->yAxis->range();
    // A tenth of the range is added at both ends, so 10 to 20 becomes 9 to 21. The minimum keeps
    // some margin when the range is tiny.
    const double pad = std::max(y.size() * 0.1, 1e-3);
    plot_->yAxis->setRange(y.lower - pad, y.upper + pad);
    // Replaces the fitted range with half a step beyond the first and last flight: five values
    // give 0.5 to 5.5.
    plot_->xAxis->setRange(0.5, keys.size() + 0.5);
}

}  // namespace ts
