/*
 * Sets XDG_DATA_DIRS to four spellings of one folder and checks the list that DataFolders returns.
 * The paths are resolved before they are compared, so two names for one place count as a repeat.
 * The folders must exist before the call and stay until the paths are resolved.
 */
#include "datafiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/scopedenv.h"

namespace fs = std::filesystem;

#ifndef _WIN32
// A folder named twice in other spellings (a link, "..", "./", a trailing slash) is looked in
// once, under its first spelling, so the chart file menu lists each file once.
TEST(DataFolders, EachFolderOnceWhateverItsSpelling) {
    const fs::path root = fs::temp_directory_path() / "ts_datafolders";
    fs::remove_all(root);
    fs::create_directories(root / "share" / "TrackScope2" / "TrackScope2");
    fs::create_directory_symlink(root / "share", root / "link");
    const std::string dirs = (root / "share").string() + ":" + (root / "link").string() + ":" +
                             (root / "share/../share/").string() + ":" +
                             (root / "./share").string();
    const std::vector<std::string> folders = [&] {
        // Lives only inside the lambda, so the variable is back to its old value before the checks
        // run.
        const ts::test::ScopedEnv dataDirs("XDG_DATA_DIRS", dirs);
        return ts::DataFolders();
    }();

    const fs::path ours = fs::canonical(root / "share" / "TrackScope2" / "TrackScope2");
    std::vector<fs::path> canonical;
    for (const std::string& f : folders) canonical.push_back(fs::weakly_canonical(f));
    EXPECT_EQ(std::count(canonical.begin(), canonical.end(), ours), 1);
    EXPECT_NE(std::find(folders.begin(), folders.end(),
                        (root / "share").string() + "/TrackScope2/TrackScope2"),
              folders.end());
    std::sort(canonical.begin(), canonical.end());
    // In a sorted list equal paths stand side by side, so this finds a repeat of any folder, not
    // just of the one made here.
    EXPECT_EQ(std::adjacent_find(canonical.begin(), canonical.end()), canonical.end());
    fs::remove_all(root);
}
#endif
