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

}  // namespace torvan::testing::netns
