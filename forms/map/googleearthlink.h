#pragma once
// The File menu's Google Earth items: "Open in Google Earth..." (the file in the user's private
// folder, handed over) and "Save KML as..." (the file where the user chooses), both through
// the one track KML writer with the menu's ticks.
#include <QObject>
#include <QString>
#include <functional>

#include "trackkmlwriter.h"

class QWidget;

namespace ts {

class SettingsStore;
class ShownLog;
class UserDialogs;
struct MainMenus;

class GoogleEarthLink : public QObject {
    Q_OBJECT
  public:
    // Everything outlives the link; `dialogParent` gives where boxes belong when they open.
    GoogleEarthLink(const MainMenus& menus, const ShownLog& shown, const SettingsStore& settings,
                    UserDialogs& dialogs, std::function<QWidget*()> dialogParent, QObject* parent);

    // Google Earth's program, once start-up has looked for it; empty: the desktop's.
    void setCommand(const QString& command) { command_ = command; }
    void openInGoogleEarth();
    void saveAs();
    // The menu's ticks and the icon's address.
    TrackKmlOptions options() const;

  signals:
    // A passing note for the status bar.
    void note(const QString& text);

  private:
    const MainMenus& menus_;
    const ShownLog& shown_;
    const SettingsStore& settings_;
    UserDialogs& dialogs_;
    std::function<QWidget*()> dialogParent_;
    QString command_;
};

}  // namespace ts
