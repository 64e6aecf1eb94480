#include <QApplication>
#include <QStandardPaths>
#include <cstring>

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
int RunMapChild(const char* what);

int main(int argc, char** argv) {
    // The map view's browser shares the graphics contexts; as root the map view itself starts
    // it without its sandbox, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setOrganizationName("TrackScope2Test");
    app.setApplicationName("TrackScope2Test");
    // Nothing here may read or write the user's own settings or folders.
    QStandardPaths::setTestModeEnabled(true);
    // A map test's child process (MapViewTest::mapStartsOrSaysWhyNot).
    if (argc == 3 && std::strcmp(argv[1], "--map-child") == 0) return RunMapChild(argv[2]);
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
