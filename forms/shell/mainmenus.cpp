/*
 * Builds the main window's menu bar and hands back pointers to its menus and actions. build()
 * connects no handlers. applyTicks() and readTicks() carry ticks between the menus and the
 * settings. The Windows menu changes later: rebuildWindowsMenu() empties and refills it, and
 * viewItems remembers the entries that must come back each time, to which addViewItem() adds.
 */
#include "mainmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <algorithm>

#include "settingsstore.h"
#include "version.h"

namespace ts {

namespace {

QAction* Checkable(QMenu* menu, const QString& caption, bool checked) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// Plain keys (letters, Space), active while the main window has the focus; a line edit with
// the focus still types them.
void SetWindowKey(QAction* a, Qt::Key key) {
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WindowShortcut);
}

}  // namespace

// Entries appear in the order they are added. The menu bar owns the menus, and the actions belong
// to their menus or to the window, so the result holds plain pointers that are good only while the
// window lives.
MainMenus MainMenus::build(QMainWindow* window) {
    MainMenus m;
    QMenuBar* bar = window->menuBar();

    m.file = bar->addMenu(QStringLiteral("File"));
    m.openGpx = m.file->addAction(QStringLiteral("Open GPX ..."));
    m.openGpx->setShortcut(QKeySequence::Open);
    m.openRecent = m.file->addMenu(QStringLiteral("Open Recent"));
    m.reload = m.file->addAction(QStringLiteral("Reload"));
    m.reload->setShortcut(QKeySequence::Refresh);
    m.saveCsv = m.file->addAction(QStringLiteral("Save GPX ..."));
    m.saveCsv->setShortcut(QKeySequence::Save);
    m.saveCsv->setIcon(window->style()->standardIcon(QStyle::SP_DialogSaveButton));
    m.file->addSeparator();
    m.showGpxInfo = m.file->addAction(QStringLiteral("Show GPX Info..."));
    m.showGpxInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m.file->addSeparator();
    m.logbook = m.file->addAction(QStringLiteral("Logbook..."));
    m.logbook->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m.compareWith = m.file->addAction(QStringLiteral("Compare with..."));
    m.compareOff = m.file->addAction(QStringLiteral("Compare off"));
    m.file->addSeparator();
    m.openInGoogleEarth = m.file->addAction(QStringLiteral("Open in Google Earth..."));
    m.saveKml = m.file->addAction(QStringLiteral("Save KML as..."));
    m.extrudeAltitude =
        Checkable(m.file, QStringLiteral("Connect altitude to ground in GE"), false);
    m.useRawGpsAltitude = Checkable(m.file, QStringLiteral("Use raw GPS altitude"), false);
    m.file->addSeparator();
    m.createPhotoLog = m.file->addAction(QStringLiteral("Create photo logfile..."));
    m.createPhotoLog->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m.exportReport = m.file->addAction(QStringLiteral("Export flight report..."));
    m.file->addSeparator();
    m.openInEditor = m.file->addAction(QStringLiteral("Open in Texteditor..."));
    m.exit = m.file->addAction(QStringLiteral("Exit"));
    m.exit->setShortcut(QKeySequence::Quit);

    m.charts = bar->addMenu(QStringLiteral("Charts"));
    m.addUserChart = m.charts->addAction(QStringLiteral("Add user chart"));
    m.charts->addSeparator();
    m.selectChartFiles = m.charts->addMenu(QStringLiteral("Select chart files"));
    m.charts->addSeparator();
    m.xAxis = m.charts->addMenu(QStringLiteral("X axis"));
    // An action group is exclusive by default: ticking one mode clears the other two. The window
    // owns it, so it outlives this function.
    auto* modes = new QActionGroup(window);
    // The loop goes over the addresses of the members, so that *a writes the new action into m;
    // the same address picks the caption, &m.xAxisFlight giving "Flight time".
    for (QAction** a : {&m.xAxisPoint, &m.xAxisFlight, &m.xAxisClock}) {
        const char* caption = a == &m.xAxisPoint    ? "Point number"
                              : a == &m.xAxisFlight ? "Flight time"
                                                    : "Time of day";
        *a = m.xAxis->addAction(QString::fromLatin1(caption));
        (*a)->setCheckable(true);
        modes->addAction(*a);
    }
    m.xAxisPoint->setChecked(true);
    m.linkZoom = Checkable(m.charts, QStringLiteral("Link zoom"), true);

    m.options = bar->addMenu(QStringLiteral("Options"));
    m.parseData = Checkable(m.options, QStringLiteral("Parse data"), true);
    m.hideEmptyColumns = Checkable(m.options, QStringLiteral("Hide empty columns"), false);
    m.options->addSeparator();
    m.googleMapsView = Checkable(m.options, QStringLiteral("Google Maps View"), false);
    m.googleMapsView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m.options->addSeparator();
    m.autoJumpToErrorLine = Checkable(m.options, QStringLiteral("Auto jump to error line"), true);
    m.prev = m.options->addAction(QStringLiteral("Prev"));
    SetWindowKey(m.prev, Qt::Key_P);
    m.next = m.options->addAction(QStringLiteral("Next"));
    SetWindowKey(m.next, Qt::Key_N);
    m.goTo = m.options->addAction(QStringLiteral("Go to..."));
    m.goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m.options->addSeparator();
    m.playPause = m.options->addAction(QStringLiteral("Play/Pause replay"));
    SetWindowKey(m.playPause, Qt::Key_Space);

    m.windows = bar->addMenu(QStringLiteral("Windows"));
    // Owned by the window and not by the menu: rebuildWindowsMenu() clears the menu, which deletes
    // the actions the menu owns, and this one must survive to be added again.
    m.faultList = new QAction(QStringLiteral("Fault list"), window);
    m.faultList->setCheckable(true);
    m.faultList->setShortcut(QKeySequence(Qt::Key_F8));
    m.windows->addAction(m.faultList);
    m.viewItems = {m.faultList};

    m.help = bar->addMenu(QStringLiteral("Help"));
    m.keyboardShortcuts = m.help->addAction(QStringLiteral("Keyboard shortcuts"));
    m.colours = m.help->addAction(QStringLiteral("Colours"));
    m.readMe = m.help->addAction(QStringLiteral("Read me"));
    m.help->addSeparator();
    m.about = m.help->addAction(QStringLiteral("About TrackScope2..."));
    // On macOS the role moves the entry to the application menu.
    m.about->setMenuRole(QAction::AboutRole);
    return m;
}

// setChecked() emits toggled where the tick changes, but not triggered, so a handler on triggered
// does not run from here. The X axis mode, Link zoom and Google Maps View are not set here.
void MainMenus::applyTicks(const MainWindowSettings& s) const {
    parseData->setChecked(s.parseData);
    hideEmptyColumns->setChecked(s.hideEmptyColumns);
    autoJumpToErrorLine->setChecked(s.autoJumpToErrorLine);
    extrudeAltitude->setChecked(s.extrudeAltitude);
    useRawGpsAltitude->setChecked(s.useRawGpsAltitude);
}

// The mirror of applyTicks(): a tick added to one belongs in the other, or a change to it is lost.
// Other fields of s are left as they are.
void MainMenus::readTicks(MainWindowSettings& s) const {
    s.parseData = parseData->isChecked();
    s.hideEmptyColumns = hideEmptyColumns->isChecked();
    s.autoJumpToErrorLine = autoJumpToErrorLine->isChecked();
    s.extrudeAltitude = extrudeAltitude->isChecked();
    s.useRawGpsAltitude = useRawGpsAltitude->isChecked();
}

QString MainMenus::AboutText() {
    // One arg() call fills the three places in a single pass, so a % in a version text is not
    // taken for a place. The second is the Qt of the build, the third the Qt loaded now; with a
    // shared Qt they can differ.
    return QStringLiteral(
               "<h3>TrackScope2 %1</h3>"
               "<p>Viewer and analyser for multicopter flight logs (GPX).</p>"
               "<p>Built with Qt %2 (running on Qt %3).</p>"
               "<p>Libraries and their licences:<br>"
               "Qt 6 &mdash; LGPL 3<br>"
               "QCustomPlot 2.1 &mdash; GPL 3<br>"
               "pugixml &mdash; MIT<br>"
               "Leaflet &mdash; BSD 2-clause<br>"
               "Exiv2 &mdash; GPL 2 or later</p>"
               "<p>Because of QCustomPlot and Exiv2 the program as a whole is distributed "
               "under the GPL 3.</p>")
        .arg(QStringLiteral(TS_VERSION), QStringLiteral(QT_VERSION_STR),
             QString::fromLatin1(qVersion()));
}

void MainMenus::rebuildWindowsMenu(QObject* context, const std::function<void()>& showAll,
                                   const std::function<void()>& hideAll,
                                   const std::function<void()>& tile) const {
    // Deletes the actions made here the last time, with their connections and the Ctrl+T shortcut,
    // so that none is doubled. The entries in viewItems survive as long as the menu does not own
    // them.
    windows->clear();
    QObject::connect(windows->addAction(QStringLiteral("Show all Charts...")), &QAction::triggered,
                     context, showAll);
    QObject::connect(windows->addAction(QStringLiteral("Hide all Charts...")), &QAction::triggered,
                     context, hideAll);
    QAction* tiles = windows->addAction(QStringLiteral("Tile charts"));
    tiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(tiles, &QAction::triggered, context, tile);
    for (QAction* item : viewItems) windows->addAction(item);
    // Must come after the view items: addViewItem() looks for this separator to find their end.
    windows->addSeparator();
}

void MainMenus::addViewItem(QAction* item) {
    // Remembered for the next rebuild, and inserted below so that it shows at once.
    viewItems.push_back(item);
    // Before the separator and the charts, once a load has built the menu.
    const QList<QAction*> items = windows->actions();
    const auto separator =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return a->isSeparator(); });
    // After a rebuild with the fault list alone, the menu holds three commands, the fault list and
    // the separator; the new item becomes the fifth entry and the separator the sixth. With no
    // separator, the null position appends.
    windows->insertAction(separator == items.end() ? nullptr : *separator, item);
}

}  // namespace ts
