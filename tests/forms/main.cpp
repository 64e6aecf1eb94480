#include <unistd.h>

#include <QApplication>
#include <QStandardPaths>

int RunSettingsStoreTests(int argc, char** argv);
int RunLogTableTests(int argc, char** argv);
int RunFileInfoWindowTests(int argc, char** argv);
int RunMainWindowTests(int argc, char** argv);
int RunLoadJobTests(int argc, char** argv);
int RunChartWindowTests(int argc, char** argv);
int RunDesktopComfortsTests(int argc, char** argv);
int RunPhotoLogDialogTests(int argc, char** argv);
int RunMapViewTests(int argc, char** argv);
int RunUserDialogsTests(int argc, char** argv);
int RunFlightAndFaultsTests(int argc, char** argv);
int RunChartReadingTests(int argc, char** argv);
int RunReplayTests(int argc, char** argv);
int RunSeriesGraphTests(int argc, char** argv);

int main(int argc, char** argv) {
    // The map view's browser: shared graphics contexts, and no sandbox when run as root.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    app.setOrganizationName("TrackScope2Test");
    app.setApplicationName("TrackScope2Test");
    // Nothing here may read or write the user's own settings or folders.
    QStandardPaths::setTestModeEnabled(true);
    int failed = 0;
    failed += RunSettingsStoreTests(argc, argv);
    failed += RunLogTableTests(argc, argv);
    failed += RunFileInfoWindowTests(argc, argv);
    failed += RunMainWindowTests(argc, argv);
    failed += RunLoadJobTests(argc, argv);
    failed += RunChartWindowTests(argc, argv);
    failed += RunDesktopComfortsTests(argc, argv);
    failed += RunPhotoLogDialogTests(argc, argv);
    failed += RunMapViewTests(argc, argv);
    failed += RunUserDialogsTests(argc, argv);
    failed += RunFlightAndFaultsTests(argc, argv);
    failed += RunChartReadingTests(argc, argv);
    failed += RunReplayTests(argc, argv);
    failed += RunSeriesGraphTests(argc, argv);
    return failed;
}
