// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetNs.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace torvan::testing::netns {

bool run(const std::vector<std::string>& argv, std::string* output)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    if (output)
        *output = text;
    if (rc != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool enter(const std::string& name)
{
    const std::string path = "/var/run/netns/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

int current()
{
    int fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    return fd;
}

bool enterFd(int fd)
{
    return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

NamespacePair::NamespacePair(const std::string& namePrefix)
    : prefix(namePrefix), pc(namePrefix + "pc_" + std::to_string(::getpid())),
      dev(namePrefix + "dev_" + std::to_string(::getpid()))
{
}

bool NamespacePair::step(const std::vector<std::string>& argv)
{
    std::string out;
    if (run(argv, &out))
        return true;
    why = argv[0];
    for (std::size_t i = 1; i < argv.size(); ++i)
        why += " " + argv[i];
    why += ": " + out;
    return false;
}

bool NamespacePair::create(const std::string& pcAddress, const std::vector<std::string>& devAddresses,
                           bool defaultRoutes)
{
    // Left by a run that was killed: the process named in it is gone.
    std::string list;
    if (run({"ip", "netns", "list"}, &list)) {
        for (std::size_t pos = 0; (pos = list.find(prefix, pos)) != std::string::npos;) {
            const std::size_t end = list.find_first_of(" \n", pos);
            const std::string name = list.substr(pos, end - pos);
            pos = end;
            if (::kill(std::atoi(name.substr(name.rfind('_') + 1).c_str()), 0) != 0)
                run({"ip", "netns", "del", name});
        }
    }
    if (!step({"ip", "netns", "add", pc}))
        return false;
    created = true;
    bool ok = step({"ip", "netns", "add", dev}) &&
              step({"ip", "-n", pc, "link", "add", "veth-pc", "type", "veth", "peer", "name", "veth-dev", "netns", dev}) &&
              step({"ip", "-n", pc, "link", "set", "lo", "up"}) && step({"ip", "-n", dev, "link", "set", "lo", "up"}) &&
              step({"ip", "-n", pc, "addr", "add", pcAddress, "dev", "veth-pc"});
    for (const std::string& a : devAddresses)
        ok = ok && step({"ip", "-n", dev, "addr", "add", a, "dev", "veth-dev"});
    ok = ok && step({"ip", "-n", pc, "link", "set", "veth-pc", "up"}) &&
         step({"ip", "-n", dev, "link", "set", "veth-dev", "up"});
    if (defaultRoutes)
        ok = ok && step({"ip", "-n", pc, "route", "add", "default", "dev", "veth-pc"}) &&
             step({"ip", "-n", dev, "route", "add", "default", "dev", "veth-dev"});
    return ok;
}

NamespacePair::~NamespacePair()
{
    if (created) {
        run({"ip", "netns", "del", dev});
        run({"ip", "netns", "del", pc});
    }
}

}  // namespace torvan::testing::netns
