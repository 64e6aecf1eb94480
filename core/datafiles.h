#pragma once
// Where the shipped text files are looked up: the executable's folder first, then
// <executable's folder>/../share/TrackScope2/TrackScope2 (an installed program), then the
// application data folders (as Qt's AppDataLocation lists them on this system).
#include <string>
#include <vector>

namespace ts {

std::string ExecutableDir();
std::vector<std::string> DataFolders();
// Full path of the first existing file of that name, or empty.
std::string FindDataFile(const std::string& name);

}  // namespace ts
