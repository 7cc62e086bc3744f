// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Network namespaces for the test on real sockets: two namespaces joined by a
// veth pair, created and removed by the test itself. Linux only.
namespace torvan::testing::netns {

// Runs a program with an argument vector (no shell); true on exit status 0.
// `output` receives what it wrote to standard error and standard output.
bool run(const std::vector<std::string>& argv, std::string* output = nullptr);

// Moves the calling thread into the named namespace (as `ip netns` keeps it).
bool enter(const std::string& name);

// The calling thread's namespace, to come back to; -1 on failure.
int current();
bool enterFd(int fd);
void closeFd(int fd);

// Two namespaces, "pc" and "dev" (named prefix + "pc_" / "dev_" + the process
// id), joined by a veth pair "veth-pc" / "veth-dev" that never exists outside
// them; removed with the object. Namespaces a killed run left are removed first.
struct NamespacePair {
    explicit NamespacePair(const std::string& prefix);
    ~NamespacePair();
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;

    // Addresses in CIDR form ("10.231.0.1/24"); with defaultRoutes each side's
    // default route leads to the other (the limited broadcast needs one).
    bool create(const std::string& pcAddress, const std::vector<std::string>& devAddresses, bool defaultRoutes);
    // Runs one step of the set-up; on failure `why` says what and why.
    bool step(const std::vector<std::string>& argv);

    std::string prefix, pc, dev;
    bool created = false;
    std::string why;
};

// Brings the calling thread back to the namespace it was in, whatever the test did.
struct HomeNamespace {
    int fd = current();
    ~HomeNamespace()
    {
        enterFd(fd);
        closeFd(fd);
    }
};

}  // namespace torvan::testing::netns
