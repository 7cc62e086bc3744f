// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "DiscoveryResponder.h"

namespace torvan::sim {

namespace {

// Decides whether the caller runs in a network namespace of its own: the namespace's identity is
// read from /proc, must differ from that of process 1 and must match an entry of /var/run/netns.
// Inode and device are compared together, since an inode number is unique only within its device.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// One of the namespaces `ip netns add` created (they are kept under /var/run/netns).
bool isNamedNamespace(const struct stat& mine)
{
    DIR* dir = ::opendir("/var/run/netns");
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat ns {};
        if (::stat(("/var/run/netns/" + name).c_str(), &ns) == 0 && sameFile(ns, mine)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

bool insidePrivateNetworkNamespace()
{
    struct stat mine {};
    // Threads of one process can be in different namespaces, so the thread's own entry is tried
    // first.
    if (::stat("/proc/thread-self/ns/net", &mine) != 0 && ::stat("/proc/self/ns/net", &mine) != 0)
        return false;
    struct stat init {};
    if (::stat("/proc/1/ns/net", &init) == 0 && sameFile(init, mine))
        return false;
    return isNamedNamespace(mine);
}

}  // namespace torvan::sim
