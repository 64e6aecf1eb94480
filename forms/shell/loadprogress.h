#pragma once
// A load's progress on the window: the bar above the table, beside it the button that stops the
// load, Escape from any window of the program, and the wait cursor while a file is read.
#include <QObject>

class QBoxLayout;
class QProgressBar;
class QPushButton;
class QShortcut;
class QWidget;

namespace ts {

class LoadProgress : public QObject {
    Q_OBJECT
  public:
    static constexpr int kBarHeight = 17;

    // The bar and the button go hidden into a row added to `column`; Escape belongs to
    // `window`.
    LoadProgress(QBoxLayout* column, QWidget* window);

    // A file is read: the bar, Cancel, Escape and the wait cursor.
    void showRead();
    // Charts are built: the bar.
    void showCharts();
    // What is left of the load cannot be stopped: no Cancel, no Escape.
    void endCancel();
    // All of it gone, the cursor as it was.
    void end();

    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

  signals:
    void cancelRequested();

  private:
    QProgressBar* bar_;
    QPushButton* cancel_;
    QShortcut* key_;
    bool waitCursor_ = false;
};

}  // namespace ts
