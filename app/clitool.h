#pragma once
// trackscope2-cli: the libraries without a window, for batch work and scripting.
#include <ostream>
#include <string>
#include <vector>

namespace ts {

// Exit status: 0 success, 1 load or verification failed, 2 wrong usage.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ts
