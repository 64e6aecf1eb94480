/*
 * Catches exceptions at notify(), through which Qt delivers events, before they can unwind through
 * the event loop, and shows their text.
 */
#include "guardedapplication.h"

#include <exception>

#include "userdialogs.h"

namespace ts {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Both names go into the path of QStandardPaths::AppConfigLocation, so changing one moves the
    // config folder.
    setOrganizationName(QStringLiteral("TrackScope2"));
    setApplicationName(QStringLiteral("TrackScope2"));
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        UserDialogs::ShowPlainBox(activeWindow(), QMessageBox::Critical, QStringLiteral("ERROR"),
                                  QString::fromLocal8Bit(e.what()));
    } catch (...) {
        UserDialogs::ShowPlainBox(activeWindow(), QMessageBox::Critical, QStringLiteral("ERROR"),
                                  QStringLiteral("Unknown error"));
    }
    return false;
}

}  // namespace ts
