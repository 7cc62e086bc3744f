// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces of the tests that interrupt a real export: a data set written as a CSV
// file of a chosen length, and what a folder holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ExportFixtures.h"
#include "files/FileSave.h"
#include "support/FakeOperator.h"

namespace torvan::testing {

// A Polar recording of `rows` samples around `level` written as a CSV export at `path`.
inline void writeCsvExport(const std::filesystem::path& path, int rows, float level)
{
    DataSet r = makeRecord(Polar, rows);
    for (int i = 0; i < rows; ++i)
        for (int c = 1; c < r.columnCount; ++c)
            r.at(i, c) = level + static_cast<float>(c) + static_cast<float>(i % 1000) * 0.01f;
    FakeOperator op;
    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{0, 0, 0}, path.string(), LocalTime{2026, 1, 2, 3, 4, 5}), 0);
}

// Names and bytes of the files in `dir` (not below it).
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out[e.path().filename().string()] = readBytes(e.path().string());
    return out;
}

inline std::string namesOf(const std::map<std::string, std::string>& files)
{
    std::string out;
    for (const auto& [name, bytes] : files)
        out += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

}  // namespace torvan::testing
