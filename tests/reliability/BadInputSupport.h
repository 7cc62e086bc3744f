// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bad-input tests' pieces: a file's bytes, a scratch folder per test, and
// a Polar data set as a download leaves it, to export and spoil.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "processing/DataSet.h"
#include "support/FileBytes.h"
#include "support/TestFolder.h"

namespace torvan::testing {

class Scratch {
public:
    Scratch() : path_(freshTestFolder("torvan_bad_")) {}
    ~Scratch() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A Polar data set of 40 rows as a download leaves it.
inline DataSet polarRecord()
{
    DataSet r;
    r.applyTypeGeometry(Polar);
    r.resetTypeName();
    r.setShape(40, 15);
    for (int k = 0; k < 12; ++k)
        r.isoCodes[k] = std::string("D0RIBS0") + std::to_string(4 + k / 3 % 3) + (k < 6 ? "OU" : "MI") + "PEDS" +
                        "XYZ"[k % 2] + "0";
    r.isoCodes[12] = "D0SENSLE9999PO00";
    r.isoCodes[13] = "D0SENSRI9999PO00";
    for (int i = 0; i < 40; ++i) {
        r.at(i, 0) = static_cast<float>(-10.0 + 0.1 * i);
        for (int c = 1; c < 15; ++c)
            r.at(i, c) = static_cast<float>(20.0 + c + std::sin(0.1 * i + c));
    }
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.directionLabel = "CENTER in X Dir";
    r.testComment = "ATD-5";
    r.testDate = "12-31-2026";
    r.triggerMode = 1;
    r.rawFileSaved = 1;
    return r;
}

}  // namespace torvan::testing
