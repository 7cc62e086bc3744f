// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalRun.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Spawns a program with its standard error on a pseudo-terminal, collects what arrives at the
// master end until that closes, then reaps the child for its exit code.
extern char** environ;

namespace torvan::clitest {

TerminalResult runWithTerminal(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& folder)
{
    TerminalResult result;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child performs these actions in the order added, so the slave must be copied to
    // descriptor 2 before it is closed.
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    const std::string where = folder.string();
    posix_spawn_file_actions_addchdir_np(&actions, where.c_str());

    // argv points into these strings, so they must stay unchanged until the spawn. The program's
    // path serves as argv[0].
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the slave open, the read loop would never see the end.
    close(slave);
    if (spawned != 0) {
        close(master);
        return result;
    }
    // The terminal reads end (EIO) once the program and its children have closed it.
    char buffer[4096];
    // Reading comes before waitpid(): a child that filled the terminal's buffer would block and
    // never exit.
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            result.terminal.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal gives -1, as does a failed openpty() or spawn.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace torvan::clitest
