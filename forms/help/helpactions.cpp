#include "helpactions.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>

#include "coloursdialog.h"
#include "datafiles.h"
#include "mainmenus.h"
#include "readmewindow.h"
#include "shortcutsdialog.h"
#include "userdialogs.h"

namespace ts {

namespace {

void Present(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

HelpActions::HelpActions(const MainMenus& menus, QMainWindow& window, UserDialogs& dialogs,
                         std::function<QWidget*()> dialogParent)
    : QObject(&window), window_(window), dialogs_(dialogs), dialogParent_(std::move(dialogParent)) {
    connect(menus.keyboardShortcuts, &QAction::triggered, this, &HelpActions::showShortcuts);
    connect(menus.colours, &QAction::triggered, this, &HelpActions::showColours);
    connect(menus.readMe, &QAction::triggered, this, &HelpActions::showReadMe);
    connect(menus.about, &QAction::triggered, this, &HelpActions::showAbout);
}

void HelpActions::showShortcuts() {
    if (!shortcuts_) shortcuts_ = new ShortcutsDialog(&window_);
    shortcuts_->showFor(window_);
}

void HelpActions::showColours() {
    if (!colours_) colours_ = new ColoursDialog(&window_);
    Present(colours_);
}

void HelpActions::showReadMe() {
    const std::string found = FindDataFile(ReadMeWindow::kFileName);
    if (found.empty()) {
        dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"),
                          QStringLiteral("%1 was not found beside the program or in its data "
                                         "folders")
                              .arg(QString::fromLatin1(ReadMeWindow::kFileName)));
        return;
    }
    if (!readMe_) readMe_ = new ReadMeWindow(&window_);
    const QString error = readMe_->showFile(QFile::decodeName(found.c_str()));
    if (!error.isEmpty()) {
        dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"), error);
        return;
    }
    Present(readMe_);
}

void HelpActions::showAbout() {
    dialogs_.about(dialogParent_(), QStringLiteral("About TrackScope2"), MainMenus::AboutText());
}

}  // namespace ts
