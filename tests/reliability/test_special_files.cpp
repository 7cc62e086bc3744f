// SPDX-License-Identifier: GPL-3.0-or-later
// What is not a regular file where a file is expected, for every reader of the
// program, the firmware loader's included.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "BadInputSupport.h"
#include "FuzzSupport.h"
#include "SpecialFiles.h"
#include "config/ReadINIfile.h"
#include "device/Loader.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "processing/Calibration.h"
#include "processing/ConvertWorldsidData.h"
#include "support/FakeOperator.h"

namespace torvan {
namespace {

namespace fs = std::filesystem;
using testing::FakeOperator;
using testing::polarRecord;
using testing::Scratch;

// A folder, a pipe or an endless device where a file is expected: every reader
// refuses it at once (none waits for a writer or reads for ever), with a message
// where the operator named it, and the data set stays as it was.
TEST(BadFiles, WhatIsNotARegularFileIsRefused)
{
    const Config config;
    for (const std::string& kind : testing::specialFileKinds()) {
        SCOPED_TRACE(kind);
        Scratch dir;
        // The data files the operator picks, and the DIAdem data file beside its header.
        DataSet written = polarRecord();
        FakeOperator exporter;
        ASSERT_EQ(FileSaveTo(exporter, config, written, {1, 0, 0}, (dir.path() / "D.DAT").string(), LocalTime{}), 0);
        fs::remove(dir.path() / "D.R32");
        ASSERT_TRUE(testing::makeSpecialFile(kind, dir.path() / "D.R32"));
        fs::create_directories(dir.path() / "M");
        struct Case {
            fs::path path;
            bool named;  // the path the operator chose (a message says why it is refused)
        };
        const Case cases[] = {{dir.path() / "T.CSV", true}, {dir.path() / "T.DAT", true},
                              {dir.path() / "M" / "M.MME", true}, {dir.path() / "T.RDF", true},
                              {dir.path() / "D.DAT", false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path.string());
            if (c.named) {
                ASSERT_TRUE(testing::makeSpecialFile(kind, c.path));
            }
            DataSet record;
            fuzz::fillBeforeRecord(record);
            const std::uint64_t before = fuzz::fingerprint(record);
            FakeOperator op;
            op.allowMessages = true;
            EXPECT_EQ(ReadDataFile(record, c.path.string(), config, op, {}), -1);
            EXPECT_EQ(fuzz::fingerprint(record), before);
            if (c.named) {
                ASSERT_EQ(op.messages().size(), 1u);
                EXPECT_EQ(op.messages()[0].title, "Error in Plot");
                EXPECT_NE(op.messages()[0].text.find(c.path.string()), std::string::npos) << op.messages()[0].text;
            }
        }

        // The calibration file, the configuration and a firmware file.
        DataSet raw;
        raw.applyTypeGeometry(WorldSid);
        raw.serialNumber = "123";
        raw.calDate = "01-02-2025";
        raw.directionLabel = "Left Side";
        ASSERT_TRUE(testing::makeSpecialFile(kind, dir.path() / calibrationFileName("123", "01-02-2025", "Left Side")));
        FakeOperator calOp;
        calOp.expectMessage(CalFileErrorTitle);
        Calibration cal;
        EXPECT_FALSE(loadCalibrationForRecord(raw, calOp, dir.path().string(), cal));

        ASSERT_TRUE(testing::makeSpecialFile(kind, dir.path() / "Torvan_6_0.ini"));
        Config read;
        FakeOperator iniOp;
        iniOp.allowMessages = true;
        EXPECT_EQ(ReadINIfile(read, iniOp, dir.path()), -1);
        ASSERT_FALSE(iniOp.messages().empty());
        EXPECT_EQ(iniOp.messages().front().title, "Error Reading Initialization File");

        ASSERT_TRUE(testing::makeSpecialFile(kind, dir.path() / "NEW.ldr"));
        EXPECT_FALSE(FirmwareUnits(dir.path() / "NEW.ldr").isOpen());
    }
}

}  // namespace
}  // namespace torvan
