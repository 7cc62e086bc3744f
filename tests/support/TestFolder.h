// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

namespace torvan::testing {

// A new, empty folder in the system's temporary folder, named after the running
// test, a counter and a random number drawn once per process, so tests running
// side by side, in this run or in another checkout's, never share one.
inline std::filesystem::path freshTestFolder(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    static const unsigned processTag = std::random_device{}();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix;
    if (info)
        name += std::string(info->test_suite_name()) + "_" + info->name();
    name += "_" + std::to_string(processTag) + "_" + std::to_string(counter++);
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace torvan::testing
