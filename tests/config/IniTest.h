// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The configuration file tests' fixture: a folder of their own for each test,
// the shipped template's text, and single keys changed or left out of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/Config.h"
#include "support/FakeOperator.h"
#include "support/TestFolder.h"

namespace torvan::testing {

inline std::string templateText()
{
    std::ifstream in(std::filesystem::path(TORVAN_SOURCE_DIR) / "templates" / "Torvan_6_0.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = freshTestFolder("torvan_ini_");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Replaces the value of the first line "key = ..." after [section].
    static std::string withValue(std::string text, const std::string& section, const std::string& key,
                                 const std::string& value)
    {
        const auto s = text.find("[" + section + "]");
        const auto k = text.find("\n" + key + " =", s);
        const auto e = text.find('\r', k + 1);
        return text.replace(k + 1, e - k - 1, key + " = " + value);
    }
    static std::string withoutKey(std::string text, const std::string& section, const std::string& key)
    {
        const auto s = text.find("[" + section + "]");
        const auto k = text.find("\n" + key + " =", s);
        const auto e = text.find('\n', k + 1);
        return text.erase(k + 1, e - k);
    }

    std::filesystem::path dir;
    torvan::Config config;
    FakeOperator op;
};

}  // namespace torvan::testing
