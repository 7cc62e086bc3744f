// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces of the tests that interrupt a real export: a data set written as a CSV
// file of a chosen length, and what a folder holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ReadTestSupport.h"
#include "files/FileSave.h"
#include "support/FakeOperator.h"

namespace torvan::testing {

// A Polar recording of `rows` samples written as a CSV export at `path`.
inline void writeCsvExport(const std::filesystem::path& path, int rows, float level)
{
    TestRecord r;
    r.applyTypeGeometry(Polar);
    ASSERT_TRUE(r.setShape(rows, 15));
    for (int k = 0; k < 12; ++k)
        r.isoCodes[k] = std::string("D0RIBS0") + std::to_string(4 + k / 2 % 3) + "OUPEDS" + "XY"[k % 2] + "0";
    r.isoCodes[12] = "D0SENSLE9999PO00";
    r.isoCodes[13] = "D0SENSRI9999PO00";
    for (int i = 0; i < rows; ++i) {
        r.at(i, 0) = static_cast<float>(-10.0 + 0.1 * i);
        for (int c = 1; c < 15; ++c)
            r.at(i, c) = level + static_cast<float>(c) + static_cast<float>(i % 1000) * 0.01f;
    }
    r.startTimeMs = -10.0f;
    r.serialNumber = "15";
    r.directionLabel = "CENTER in X Dir";
    r.testComment = "interrupted";
    r.testDate = "01-02-2026";
    r.rawFileSaved = 1;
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
