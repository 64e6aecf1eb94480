#pragma once
// The Help menu's items: the keyboard shortcuts, the colour key, the read-me and "About".
// Each window is made once and shown again.
#include <QObject>
#include <QPointer>
#include <functional>

#include "coloursdialog.h"
#include "readmewindow.h"
#include "shortcutsdialog.h"

class QMainWindow;
class QWidget;

namespace ts {

class UserDialogs;
struct MainMenus;

class HelpActions : public QObject {
    Q_OBJECT
  public:
    // `dialogParent`: where message boxes and these windows belong at the time they open.
    HelpActions(const MainMenus& menus, QMainWindow& window, UserDialogs& dialogs,
                std::function<QWidget*()> dialogParent);

    void showShortcuts();
    void showColours();
    void showReadMe();
    void showAbout();

    ShortcutsDialog* shortcuts() const { return shortcuts_; }
    ColoursDialog* colours() const { return colours_; }
    ReadMeWindow* readMe() const { return readMe_; }

  private:
    QMainWindow& window_;
    UserDialogs& dialogs_;
    std::function<QWidget*()> dialogParent_;
    QPointer<ShortcutsDialog> shortcuts_;
    QPointer<ColoursDialog> colours_;
    QPointer<ReadMeWindow> readMe_;
};

}  // namespace ts
