// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared pieces of the reader tests: a temporary folder, files written byte for
// byte, and small records of known content.

#include <gtest/gtest.h>

#include "support/TestFolder.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/Config.h"
#include "processing/DataSet.h"
#include "support/FileBytes.h"

namespace torvan::testing {

class TempDir {
public:
    TempDir()
    {
        path_ = freshTestFolder("torvan_read_");
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A configuration with every code and name filled as a shipped file has them.
inline Config sampleConfig()
{
    Config c;
    static const char* ribs[6] = {"SHRI", "TRRI", "TRRI", "TRRI", "ABRI", "ABRI"};
    static const char* fine1[6] = {"00", "01", "02", "03", "01", "02"};
    static const char* where[3] = {"RE", "MI", "FR"};
    for (int n = 0; n < 18; ++n) {
        const std::string base = std::string(ribs[n / 3]) + " " + fine1[n / 3] + " ";
        c.wsidLeftCodes[n] = base + (n % 3 == 0 ? "LE" : n % 3 == 1 ? "LM" : "LF");
        c.wsidRightCodes[n] = base + (n % 3 == 0 ? "RE" : n % 3 == 1 ? "RM" : "RF");
        c.altWsNames[n] = std::string("WS_") + ribs[n / 3] + "_" + fine1[n / 3] + where[n % 3];
    }
    for (int r = 0; r < 12; ++r) {
        c.h3Codes[r] = "RIBS 0" + std::to_string(r % 6 + 1) + (r < 6 ? " LE" : " RI");
        c.altH3Names[r] = "H3_Rib" + std::to_string(r % 6 + 1) + (r < 6 ? "L" : "R");
    }
    for (int p = 0; p < 10; ++p)
        c.altIsoPosn[p] = "P" + std::to_string(p);
    return c;
}

// A raw WorldSID download of `samples` samples of arbitrary words, with its identity fields.
inline DataSet rawWordsDownload(int samples, DeviceType type = WorldSid5th)
{
    DataSet r;
    r.applyTypeGeometry(type);
    r.reserveRawWords(static_cast<std::size_t>(samples) * 120);
    for (std::size_t i = 0; i < r.rawWords.size(); ++i)
        r.rawWords[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    r.sampleCount = samples;
    r.serialNumber = "123,456";
    r.testComment = "ATD-5";
    r.triggerMode = 2;
    r.testDate = "12-25-2018";
    r.startTimeMs = -10.0f;
    r.hasRawWords = 1;
    r.rawFileSaved = 0;
    return r;
}

// A raw WorldSID download after its conversion: 61 columns, its raw words still
// owed to a raw data file, thorax and ambient codes.
inline DataSet convertedRawWorldSid(int samples)
{
    DataSet r = rawWordsDownload(samples, WorldSid);
    r.setShape(samples, 61);
    r.applyTypeGeometry(WorldSid);
    for (int k = 0; k < 60; ++k)
        r.isoCodes[k] = k < 54 ? "D0TRRI01LEWSDSX0" : "D0SENSTORE99PO00";
    return r;
}

}  // namespace torvan::testing
