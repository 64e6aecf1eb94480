/*
 * Shows where the user is in the log, on five labels set into the window's status bar. The setters
 * turn plain values into text, and an absent value (no path, no row, no fault, no verdict) empties
 * its label, so nothing of an earlier log stays behind. The getters read the labels themselves and
 * keep no second copy of the text.
 */
#include "mainstatusbar.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "checkstyle.h"
#include "userdialogs.h"

namespace ts {

namespace {
// Milliseconds, as QStatusBar::showMessage takes them: a note stands for eight seconds.
constexpr int kNoteMs = 8000;
}

MainStatusBar::MainStatusBar(QStatusBar* bar)
    : bar_(bar),
      file_(new QLabel(bar)),
      point_(new QLabel(bar)),
      fault_(new QLabel(bar)),
      cell_(new QLabel(bar)),
      verdict_(new QLabel(bar)) {
    for (QLabel* label : {file_, point_, fault_, cell_, verdict_}) UserDialogs::MakePlain(label);
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);
    cell_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cell_->setMinimumWidth(120);
    // An ordinary widget with stretch: it takes the width left over, and a passing note covers it
    // for a while. The permanent ones below stay visible beside the note.
    bar->addWidget(cell_, 1);
    bar->addPermanentWidget(fault_);
    bar->addPermanentWidget(point_);
    bar->addPermanentWidget(file_);
    bar->addPermanentWidget(verdict_);
}

QString MainStatusBar::Grouped(int n) {
    QString digits = QString::number(std::abs(n));
    // Works from the right so that the places still to come do not shift: 1234567 has seven
    // digits, gets a comma at 4 ("1234,567"), then at 1 ("1,234,567"). With three digits i starts
    // at 0 and nothing is inserted.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

void MainStatusBar::setFile(const QString& path) {
    file_->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    file_->setToolTip(UserDialogs::PlainToolTip(path));
}

void MainStatusBar::setPosition(int row, int points, std::optional<std::pair<int, int>> fault) {
    point_->setText(row >= 1 && points > 0
                        ? QStringLiteral("point %1 of %2").arg(Grouped(row), Grouped(points))
                        : QString());
    fault_->setText(
        fault ? QStringLiteral("fault %1 of %2").arg(Grouped(fault->first), Grouped(fault->second))
              : QString());
}

void MainStatusBar::setCellText(const QString& column, const QString& text) {
    cell_->setText(column.isEmpty() || text.isEmpty() ? text
                                                      : column + QStringLiteral(": ") + text);
}

void MainStatusBar::setVerdict(std::optional<CheckVerdict> worst) {
    verdict_->setText(worst ? OverallVerdictWords(*worst) : QString());
    QPalette pal = verdict_->palette();
    if (worst) pal.setColor(QPalette::WindowText, OverallVerdictColour(*worst, bar_->palette()));
    verdict_->setPalette(pal);
    verdict_->setToolTip(worst ? QStringLiteral("The flight check (Windows > Flight check, F9)")
                               : QString());
}

void MainStatusBar::note(const QString& text) { bar_->showMessage(text, kNoteMs); }

QString MainStatusBar::fileText() const { return file_->text(); }
QString MainStatusBar::pointText() const { return point_->text(); }
QString MainStatusBar::faultText() const { return fault_->text(); }
QString MainStatusBar::cellText() const { return cell_->text(); }
QString MainStatusBar::noteText() const { return bar_->currentMessage(); }

}  // namespace ts
