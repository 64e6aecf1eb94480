#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

#include "windowsuite.h"

namespace ts::test {

std::map<std::string, SuiteRun>& WindowSuites() {
    static std::map<std::string, SuiteRun> suites;
    return suites;
}

bool RegisterWindowSuite(const char* name, SuiteRun run) {
    WindowSuites().emplace(name, std::move(run));
    return true;
}

}  // namespace ts::test

int RunMapChild(const char* what);

// test_forms --list: the suites' names; test_forms NAME [Qt Test options]: that suite;
// without a name, every suite in turn.
int main(int argc, char** argv) {
    const auto& suites = ts::test::WindowSuites();
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const auto& [name, run] : suites) std::printf("%s\n", name.c_str());
        return 0;
    }
    std::vector<std::string> chosen;
    std::vector<char*> args{argv[0]};
    if (argc > 1 && suites.count(argv[1])) chosen.push_back(argv[1]);
    for (int i = chosen.empty() ? 1 : 2; i < argc; ++i) args.push_back(argv[i]);
    if (chosen.empty())
        for (const auto& [name, run] : suites) chosen.push_back(name);

    // Suites run side by side: each gets a home of its own, so their settings, caches and
    // browser profiles never meet.
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());
    }
    // The map view's browser shares the graphics contexts; as root the map view itself starts
    // it without its sandbox, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int appArgc = 1;
    QApplication app(appArgc, argv);
    app.setOrganizationName("TrackScope2Test");
    app.setApplicationName("TrackScope2Test");
    // Nothing here may read or write the user's own settings or folders.
    QStandardPaths::setTestModeEnabled(true);
    // A map test's child process (MapViewTest::mapStartsOrSaysWhyNot).
    if (argc == 3 && std::strcmp(argv[1], "--map-child") == 0) return RunMapChild(argv[2]);
    int failed = 0;
    for (const auto& name : chosen)
        failed += suites.at(name)(static_cast<int>(args.size()), args.data());
    return failed;
}
