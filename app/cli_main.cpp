#include <iostream>

#include "clitool.h"
#include "platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args = ts::os::ProgramArguments(argc, argv);
    std::ios::sync_with_stdio(false);
    if (!args.empty()) args.erase(args.begin());
    return ts::RunCli(args, std::cout, std::cerr);
}
