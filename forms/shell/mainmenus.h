#pragma once
// The main window's menu bar: every menu and item with its caption, tick and key. Which items
// are enabled the window derives from its state.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace ts {

struct MainWindowSettings;

struct MainMenus {
    QMenu* file = nullptr;
    QAction* openGpx = nullptr;
    QMenu* openRecent = nullptr;
    QAction* reload = nullptr;
    QAction* saveCsv = nullptr;
    QAction* showGpxInfo = nullptr;
    QAction* logbook = nullptr;      // Ctrl+L: the logbook window
    QAction* compareWith = nullptr;  // other logs overlaid on the shown one
    QAction* compareOff = nullptr;
    QAction* openInGoogleEarth = nullptr;
    QAction* saveKml = nullptr;  // the Google Earth file where the user chooses
    QAction* extrudeAltitude = nullptr;
    QAction* useRawGpsAltitude = nullptr;
    QAction* createPhotoLog = nullptr;
    QAction* exportReport = nullptr;  // the flight report as a PDF
    QAction* openInEditor = nullptr;
    QAction* exit = nullptr;

    QMenu* charts = nullptr;
    QAction* addUserChart = nullptr;
    QMenu* selectChartFiles = nullptr;
    QMenu* xAxis = nullptr;  // "X axis": one of the three below
    QAction* xAxisPoint = nullptr;
    QAction* xAxisFlight = nullptr;
    QAction* xAxisClock = nullptr;
    QAction* linkZoom = nullptr;

    QMenu* options = nullptr;
    QAction* parseData = nullptr;
    QAction* hideEmptyColumns = nullptr;
    QAction* googleMapsView = nullptr;
    QAction* autoJumpToErrorLine = nullptr;
    QAction* prev = nullptr;
    QAction* next = nullptr;
    QAction* goTo = nullptr;
    QAction* playPause = nullptr;  // Space: the replay under the table

    QMenu* windows = nullptr;
    QAction* faultList = nullptr;  // F8: the fault list beside the table
    // The items of the views beside the table, "Fault list" first; every rebuild keeps them.
    std::vector<QAction*> viewItems;

    QMenu* help = nullptr;
    QAction* keyboardShortcuts = nullptr;
    QAction* colours = nullptr;
    QAction* readMe = nullptr;
    QAction* about = nullptr;

    static MainMenus build(QMainWindow* window);
    // What "About TrackScope2..." shows: the version, Qt's, and the libraries' licences.
    static QString AboutText();

    // The ticks of the stored options ("Parse data", "Auto jump to error line" and the two
    // Google Earth ones), from the settings and back.
    void applyTicks(const MainWindowSettings& settings) const;
    void readTicks(MainWindowSettings& settings) const;

    // A view's item (a dock's toggleViewAction()), listed after the others.
    void addViewItem(QAction* item);
    // "Show all Charts...", "Hide all Charts...", "Tile charts", the views' items and a
    // separator; called at every load.
    void rebuildWindowsMenu(QObject* context, const std::function<void()>& showAll,
                            const std::function<void()>& hideAll,
                            const std::function<void()>& tile) const;
};

}  // namespace ts
