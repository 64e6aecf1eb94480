#pragma once
// Runs the real trackscope2-cli as a process of its own, for what only the program shows: the
// modules it loads and the environment it runs in.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clirun.h"

extern char** environ;

namespace ts::test {

// `unset` names environment variables the tool runs without.
inline CliRun RunTool(std::vector<std::string> args, const std::vector<std::string>& unset = {}) {
    args.insert(args.begin(), std::string(TS_BIN) + "/trackscope2-cli");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(unset.begin(), unset.end(), name) == unset.end()) env.push_back(*e);
    }
    env.push_back(nullptr);

    char outName[] = "/tmp/ts-toolrun-out-XXXXXX";
    char errName[] = "/tmp/ts-toolrun-err-XXXXXX";
    const int outFd = ::mkstemp(outName), errFd = ::mkstemp(errName);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, outFd, 1);
    posix_spawn_file_actions_adddup2(&files, errFd, 2);
    pid_t pid = 0;
    int status = -1;
    if (outFd >= 0 && errFd >= 0 &&
        posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data()) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&files);
    for (int fd : {outFd, errFd})
        if (fd >= 0) ::close(fd);
    CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outName), readFile(errName)};
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

}  // namespace ts::test
