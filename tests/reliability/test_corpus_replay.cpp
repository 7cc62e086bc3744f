// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs the fuzzers once broke the program with, replayed through the same
// bodies: each must now pass every check the fuzz target makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

TEST(CorpusReplay, EveryStoredInputPassesItsTarget)
{
    const fs::path corpus = TORVAN_RELIABILITY_CORPUS;
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int replayed = 0;
    for (const auto& target : torvan::fuzz::targets()) {
        const fs::path dir = corpus / std::string(target.name);
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            // A broken promise aborts inside the body, failing this test.
            EXPECT_EQ(target.fn(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
