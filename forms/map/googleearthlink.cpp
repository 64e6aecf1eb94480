/*
 * Connects two menu actions to exports of the shown log's track. Each export reads the ticks and
 * the icon address through options() as it runs, so a change counts from the next one. Errors
 * appear in a box over the widget that dialogParent_ returns at that moment, and a successful save
 * emits note.
 */
#include "googleearthlink.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include "googleearthexport.h"
#include "mainmenus.h"
#include "settingsstore.h"
#include "shownlog.h"
#include "userdialogs.h"

namespace ts {

GoogleEarthLink::GoogleEarthLink(const MainMenus& menus, const ShownLog& shown,
                                 const SettingsStore& settings, UserDialogs& dialogs,
                                 std::function<QWidget*()> dialogParent, QObject* parent)
    : QObject(parent),
      menus_(menus),
      shown_(shown),
      settings_(settings),
      dialogs_(dialogs),
      dialogParent_(std::move(dialogParent)) {
    connect(menus_.openInGoogleEarth, &QAction::triggered, this,
            &GoogleEarthLink::openInGoogleEarth);
    connect(menus_.saveKml, &QAction::triggered, this, &GoogleEarthLink::saveAs);
}

TrackKmlOptions GoogleEarthLink::options() const {
    TrackKmlOptions options;
    options.extrude = menus_.extrudeAltitude->isChecked();
    // A tick left on a disabled item does not count.
    options.rawGpsAltitude =
        menus_.useRawGpsAltitude->isChecked() && menus_.useRawGpsAltitude->isEnabled();
    options.iconHref = settings_.kmlIconAddress().toStdString();
    return options;
}

void GoogleEarthLink::openInGoogleEarth() {
    // Until setCommand has supplied a program, command_ is empty and the desktop's program is
    // tried directly.
    const QString error =
        GoogleEarthExport::openPrivate(shown_.table(), shown_.path(), options(), command_);
    if (!error.isEmpty()) dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"), error);
}

void GoogleEarthLink::saveAs() {
    if (!shown_.hasLog()) return;
    const QFileInfo log(shown_.path());
    // Only the last suffix is replaced: /logs/ride.2.csv proposes /logs/ride.2.kml.
    const QString path = dialogs_.saveFileName(
        dialogParent_(), log.absolutePath() + '/' + log.completeBaseName() + ".kml",
        QStringLiteral("Google Earth file (*.kml)"));
    // No chosen name ends the save silently, with neither box nor note.
    if (path.isEmpty()) return;
    const QString error = GoogleEarthExport::save(shown_.table(), shown_.path(), options(), path);
    if (!error.isEmpty())
        dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"), error);
    else
        emit note(QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
}

}  // namespace ts
