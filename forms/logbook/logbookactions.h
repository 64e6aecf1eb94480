#pragma once
// The main window's logbook items: "Logbook..." opens the logbook window (made on first use),
// "Compare with..." and the logbook's "Compare" lay other flights over the shown one,
// "Compare off" takes them away. A double-click in the logbook opens that flight.
#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

namespace ts {

class CompareLink;
class LogbookWindow;
class MainWindow;
class SettingsStore;
class UserDialogs;

class LogbookActions : public QObject {
    Q_OBJECT
  public:
    // Everything outlives the actions.
    LogbookActions(MainWindow& window, SettingsStore& settings, UserDialogs& dialogs,
                   CompareLink& compare, std::function<QWidget*()> dialogParent);

    // Shows the logbook window and scans its folders.
    void openLogbook();
    // Compares the flights of `paths`: the shown log stays the main one when it is among
    // them, else the first is loaded as the main log and the others compared with it.
    void compareFlights(const QStringList& paths);
    void compareWith();

    // Null until first opened.
    LogbookWindow* logbook() const { return logbook_; }

  private:
    MainWindow& window_;
    SettingsStore& settings_;
    UserDialogs& dialogs_;
    CompareLink& compare_;
    std::function<QWidget*()> dialogParent_;
    LogbookWindow* logbook_ = nullptr;
    QStringList pending_;  // to compare once the main log is loaded
};

}  // namespace ts
