#pragma once
// The main window's status bar: the file, where the selected point is among the points and
// faults, and the current cell's column and full text, which is often wider than its column.
#include <QString>
#include <optional>

#include "flightcheck.h"

class QLabel;
class QStatusBar;

namespace ts {

class MainStatusBar {
  public:
    explicit MainStatusBar(QStatusBar* bar);

    void setFile(const QString& path);
    // fault: (k, M) when the point holds the k-th of M listed faults.
    void setPosition(int row, int points, std::optional<std::pair<int, int>> fault);
    // "MagnetField: 137 %"; the text alone without a column.
    void setCellText(const QString& column, const QString& text);
    // The flight check's overall verdict, in its colour, at the right; none: left empty.
    void setVerdict(std::optional<CheckVerdict> worst);
    // A passing note (a save, the end of the fault list).
    void note(const QString& text);

    QString fileText() const;
    QString pointText() const;
    QString faultText() const;
    QString cellText() const;
    QString noteText() const;
    QLabel* verdictLabel() const { return verdict_; }

    // 3000 as "3,000", as the window writes counts everywhere.
    static QString Grouped(int n);

  private:
    QStatusBar* bar_;
    QLabel* file_;
    QLabel* point_;
    QLabel* fault_;
    QLabel* cell_;
    QLabel* verdict_;
};

}  // namespace ts
