#pragma once
// Each window test suite registers itself under a name; ctest runs every suite as an entry of
// its own (`test_forms NAME`), so a failure names its suite and the suites run side by side.
#include <QTest>
#include <functional>
#include <map>
#include <string>

namespace ts::test {

using SuiteRun = std::function<int(int argc, char** argv)>;
std::map<std::string, SuiteRun>& WindowSuites();
bool RegisterWindowSuite(const char* name, SuiteRun run);

}  // namespace ts::test

#define TS_WINDOW_SUITE(Name, Class)                                     \
    static const bool Name##SuiteRegistered =                            \
        ts::test::RegisterWindowSuite(#Name, [](int argc, char** argv) { \
            Class suite;                                                 \
            return QTest::qExec(&suite, argc, argv);                     \
        });
