#include <iostream>

#include "clitool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return ts::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
