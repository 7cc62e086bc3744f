// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small records of the shapes the exports must handle, with channel codes as the
// download composes them, and a temporary folder per test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/Config.h"
#include "processing/DataSet.h"
#include "support/FileBytes.h"
#include "support/TestFolder.h"

namespace torvan::testing {

inline std::string twoDigit(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// LED coordinate code of LED k (0-based) and axis, filter '0'.
inline std::string ledCode(DeviceType type, int k, char axis)
{
    switch (type) {
    case Polar:  // rows 1-3 ribs 4, 5, 6 outer; rows 4-6 ribs 4, 5, 6 middle
        return std::string("D0RIBS") + twoDigit(4 + k % 3) + (k < 3 ? "OU" : "MI") + "PEDS" + axis + "0";
    case Hybrid50th:  // rows 1-6 ribs 1-6 left; rows 7-12 ribs 1-6 right
        return std::string("D0RIBS") + twoDigit(1 + k % 6) + (k < 6 ? "LE" : "RI") + "H3DS" + axis + "0";
    default:  // WorldSID: one code per LED, numbered 01..18, left side
        return std::string("D0RIBS") + twoDigit(1 + k) + "LEWSDS" + axis + "0";
    }
}

// A record of `rows` samples from -10 ms with every code in place: Polar (15
// columns), Hybrid50th (27) or WorldSid (61, 73 or 91 columns).
inline DataSet makeRecord(DeviceType type, int rows, int columns = 0)
{
    DataSet r;
    r.applyTypeGeometry(type);
    const InstrumentProfile& g = profileOf(type);
    if (columns == 0)
        columns = g.convertedColumns;
    EXPECT_TRUE(r.setShape(rows, columns));
    r.startTimeMs = -10.0f;
    for (int i = 0; i < rows; ++i)
        r.at(i, 0) = static_cast<float>(r.startTimeMs + i * r.samplePeriodMs);
    const char* axes = "XYZ";
    int slot = 0;
    for (int k = 0; k < g.ledCount; ++k)
        for (int a = 0; a < g.coordsPerLed; ++a)
            r.isoCodes[slot++] = ledCode(type, k, axes[a]);
    if (profileOf(type).derivedChannels) {
        for (const char* s : {"SENSTORE99PO00", "SENSBORE99PO00", "SENSMIRE99PO00", "SENSTOBL99PO00",
                              "SENSBOBL99PO00", "SENSMIBL99PO00"})
            r.isoCodes[slot++] = std::string("D0") + s;
        if (columns >= 73) {
            for (char d : {'U', 'C'})
                for (int rib = 0; rib < 6; ++rib) {
                    std::string code = r.isoCodes[static_cast<std::size_t>(9 * rib + 4)].text();  // middle LED's Y
                    code[14] = d;
                    r.isoCodes[slot++] = code;
                }
            r.appendTypeNameSuffix(" w/IRT");
        }
        if (columns >= 91) {
            for (int led = 0; led < 18; ++led) {
                std::string code = r.isoCodes[static_cast<std::size_t>(3 * led)].text();
                code[14] = 'L';
                code[15] = 'B';
                r.isoCodes[slot++] = code;
            }
            r.appendTypeNameSuffix(" w/Length Change");
        }
    } else {
        r.isoCodes[slot++] = "D0SENSLE9999PO00";
        r.isoCodes[slot++] = "D0SENSRI9999PO00";
    }
    r.serialNumber = "123";
    r.directionLabel = "Left Side";
    r.testComment = "ATD-5";
    r.testDate = "12-31-2026";
    r.triggerMode = 1;
    r.filterCode = '0';
    r.rawFileSaved = 1;
    r.filePath = " ";
    return r;
}

// A crash-pulse-like trace in every data column, from integers only, so that
// every machine starts from the same floats.
inline void fillCrashPulse(DataSet& r)
{
    for (int i = 0; i < r.sampleCount; ++i)
        for (int c = 1; c < r.columnCount; ++c) {
            const int t = i - 100;
            const int pulse = t > 0 && t < 600 ? (t * (600 - t)) / 90 : 0;
            const int ripple = (i * 37 + c * 101) % 97;
            r.at(i, c) = static_cast<float>(c * 3 - pulse * (c % 3 + 1) + ripple) / 8.0f;
        }
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() : path_(freshTestFolder("torvan_export_")) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace torvan::testing
