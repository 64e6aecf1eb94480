#pragma once
// An error that escapes an event handler is shown in an error box and the program goes on.
#include <QApplication>

namespace ts {

class GuardedApplication : public QApplication {
    Q_OBJECT
  public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ts
