// SPDX-License-Identifier: GPL-3.0-or-later
// Files cut short anywhere (a copy that stopped, a full disk) are either read as far
// as they are whole or refused; nothing is read past what the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReadTestSupport.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

DataSet smallRecord()
{
    DataSet r;
    r.applyTypeGeometry(SidIIs);
    r.setShape(120, 22);
    for (int k = 0; k < 21; ++k)
        r.isoCodes[k] = k < 18 ? "D0THRI01MIS2DSX0" : "D0SENSTO9999PO00";
    for (int i = 0; i < 120; ++i)
        for (int c = 0; c < 22; ++c)
            r.at(i, c) = c == 0 ? static_cast<float>(-10 + 0.1 * i) : static_cast<float>(c * 3 + i % 5);
    r.startTimeMs = -10.0f;
    r.serialNumber = "42";
    r.directionLabel = "Left Side";
    r.testComment = "cut";
    r.testDate = "01-01-2020";
    r.rawFileSaved = 1;
    return r;
}

}  // namespace

TEST(ReadTruncated, EveryCutIsReadWholeOrRefused)
{
    TempDir dir;
    const Config config;
    struct Target {
        std::string exportName;  // what the export writes
        std::string readName;    // what the reader is given
        std::string cutName;     // the file that is cut
    };
    const Target targets[] = {
        {"C.CSV", "C.CSV", "C.CSV"},
        {"D.DAT", "D.DAT", "D.DAT"},
        {"D.DAT", "D.DAT", "D.R32"},
        {"M.MME", "M/M.MME", "M/CHANNEL/M.007"},
        {"M.MME", "M/M.MME", "M/CHANNEL/M.CHN"},
        {"M.MME", "M/M.MME", "M/CHANNEL/M.001"},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.cutName);
        std::filesystem::remove_all(dir.file("M"));
        DataSet out = smallRecord();
        FakeOperator op;
        Workspace written;  // holds the values the export wrote
        ASSERT_EQ(FileSaveTo(op, config, out, {0, 0, 0}, dir.file(t.exportName), LocalTime{}, written), 0);
        const std::string whole = readBytes(dir.file(t.cutName));
        const std::size_t step = std::max<std::size_t>(1, whole.size() / 97);
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            writeBytes(dir.file(t.cutName), whole.substr(0, cut));
            DataSet r;
            FakeOperator quiet;
            quiet.allowMessages = true;
            const int rc = ReadDataFile(r, dir.file(t.readName), config, quiet, {});
            if (rc == 0) {
                EXPECT_LE(r.sampleCount, 120);
                EXPECT_LE(static_cast<std::size_t>(r.sampleCount) * r.columnCount, r.samples.size());
                // What was read is what was written: no value cut in half.
                for (int i = 0; i < r.sampleCount; ++i)
                    for (int c = 0; c < r.columnCount; ++c)
                        ASSERT_NEAR(r.at(i, c), written.exportValues[static_cast<std::size_t>(i) * 22 + c], 0.0051)
                            << "cut at " << cut << ", row " << i << " column " << c;
            } else {
                EXPECT_EQ(r.sampleCount, 0) << "cut at " << cut;  // the empty record stayed as it was
            }
        }
        writeBytes(dir.file(t.cutName), whole);
    }
}
