/*
 * Keeps the recent files as a list of absolute paths and mirrors it in a menu. Changes made
 * through add(), remove() or the clear item pass through store(), which saves the list and then
 * rebuilds the menu, so the two stay in step. Choosing an entry only emits openRequested(); the
 * list is reordered when add() is called.
 */
#include "recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "settingsstore.h"

namespace ts {

RecentFiles::RecentFiles(QMenu* menu, SettingsStore& settings, QObject* parent)
    : QObject(parent), menu_(menu), settings_(settings), files_(settings.recentFiles()) {
    // An empty entry would become a menu item without a path. The cleaned list is saved at the
    // next store().
    files_.removeAll(QString());
    while (files_.size() > kMaxFiles) files_.removeLast();
    rebuildMenu();
}

void RecentFiles::add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removed before it is prepended, so a reopened log moves to the top and is listed once.
    files_.removeAll(absolute);
    files_.prepend(absolute);
    while (files_.size() > kMaxFiles) files_.removeLast();
    store();
}

void RecentFiles::remove(const QString& path) {
    if (files_.removeAll(QFileInfo(path).absoluteFilePath()) > 0) store();
}

void RecentFiles::store() {
    settings_.setRecentFiles(files_);
    rebuildMenu();
}

void RecentFiles::rebuildMenu() {
    menu_->clear();
    // The digit is the entry's access key: 1 to 9, then 0 for the tenth, as 10 % 10 = 0.
    for (int i = 0; i < files_.size(); ++i) {
        // The handler captures this copy of the path, since positions in files_ shift with later
        // changes.
        const QString path = files_.at(i);
        // "&1 flight.gpx" style, with the path's own "&" kept as a character.
        const QString caption = QStringLiteral("&%1 %2")
                                    .arg((i + 1) % 10)
                                    .arg(QDir::toNativeSeparators(path).replace("&", "&&"));
        connect(menu_->addAction(caption), &QAction::triggered, this,
                [this, path] { emit openRequested(path); });
    }
    if (!files_.isEmpty()) {
        menu_->addSeparator();
        connect(menu_->addAction(QStringLiteral("Clear list")), &QAction::triggered, this, [this] {
            files_.clear();
            store();
        });
    }
    menu_->setEnabled(!files_.isEmpty());
}

}  // namespace ts
