// SPDX-License-Identifier: GPL-3.0-or-later
// Re-processing a raw data file: the operator dialogue, the codes from the LED
// table, the conversion with the instrument's calibration file, and the derived
// channels, against the simulator's calibration and forward model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ReadTestSupport.h"
#include "session/LedCodes.h"
#include "files/FileSave.h"
#include "session/ExportRules.h"
#include "files/GetFileData.h"
#include "files/RawFile.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"
#include "support/FakeOperator.h"
#include "support/RawDownload.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::readBytes;
using torvan::testing::TempDir;

namespace {

// Simulated crash recordings are stored as raw files and converted again with a calibration file,
// and the results are compared with the first conversion or with the model. processAsDownload
// takes the direct path and fills in the codes before it converts and derives channels. dialogue
// supplies the hooks for the other path, where the read waits for an operator flag and asks for
// codes and direction. Both paths need the same calibration folder, direction and test object to
// agree. The last test leaves the calibration file out and checks that the data set in use
// survives.
constexpr int Rows = 600;
const LocalTime Now{2026, 12, 31, 7, 8, 9};

// A raw WorldSID download: frames of the forward model over a crash pulse.
DataSet rawDownload(DeviceType type, const std::string& direction)
{
    return torvan::testing::rawCrashDownload(type, direction, Rows);
}

// The codes the LED table gives for test object 'D', position '0'.
void setDownloadCodes(DataSet& r, const Config& config)
{
    // The callback gets a zero-based LED while ledCodeCell counts from 1, hence led + 1. The side
    // flag is true for a label that starts with "R".
    setRawFileCodes(r, [&](int led) { return session::ledCodeCell(config, r.deviceType, std::string_view(r.directionLabel).starts_with("R"), 'D', '0', led + 1); });
}

// What the download driver does with a raw recording, up to the export.
void processAsDownload(DataSet& r, const Config& config, Operator& op, const std::string& calDir)
{
    setDownloadCodes(r, config);
    ConversionState state;
    ConversionOptions options;
    options.calDirectory = calDir;
    // Each step works on what the one before left in r, so the order must stay. ASSERT needs a
    // function returning void, so results come back through the reference.
    ASSERT_EQ(ConvertWSIDdata(r, op, r.directionLabel[0] == 'L' ? Side::Left : Side::Right, state, options), 0);
    ASSERT_TRUE(IRTraccCalcs(r, false));
    CalcChannelOffsets(r);
    ASSERT_TRUE(LengthCalcs(r));
}

// The hooks keep references to config, op, flag and log, so these must outlive the read that uses
// them. Direction and test object are copied into the hooks.
RawFileHooks dialogue(const Config& config, Operator& op, int& flag, std::vector<std::string>& log,
                      const std::string& calDir, const std::string& direction, char testObject)
{
    RawFileHooks h;
    // The type is known only once the raw file has been parsed: prepareConnectPage stores it and
    // ledCodeCell uses it later. Shared ownership keeps this one value alive after dialogue
    // returns; a plain local captured by reference would be gone.
    auto type = std::make_shared<DeviceType>(WorldSid);
    h.prepareConnectPage = [&log, type](const DataSet& r) {
        *type = r.deviceType;
        log.push_back("connect page " + std::string(r.deviceType == WorldSid5th ? "WorldSID 5th" : "WorldSID") + " " +
                      r.calDate);
    };
    h.showReprocessButton = [&log](bool show) { log.push_back(show ? "button shown" : "button hidden"); };
    // The window's wait: its callbacks stay live until "Continue Reprocessing" sets the flag.
    h.awaitCodes = [&op, &flag] {
        // The flag can change only inside a callback run by processEvents, so without that call
        // the loop would not end. A flag that is already 1 skips the wait.
        while (flag != 1)
            op.processEvents();
        // Clearing the flag makes the next wait start afresh instead of passing on an old press.
        flag = 0;
    };
    h.ledCodeCell = [&config, type, direction, testObject](int led) {
        return session::ledCodeCell(config, *type, direction[0] == 'R', testObject, '0', led + 1);
    };
    h.directionLabel = [direction] { return direction; };
    h.calibrationFolder = calDir;
    return h;
}

}  // namespace

TEST(Reprocess, CodeCellCompactsIntoTheChannelCodes)
{
    const Config config = torvan::testing::sampleConfig();
    const std::string cell = session::ledCodeCell(config, WorldSid5th, true, 'D', '3', 5);
    EXPECT_EQ(cell, "D 3 TRRI 01 RM WF DS XYZ ");
    DataSet r;
    r.applyTypeGeometry(WorldSid);
    setRawFileCodes(r, [&](int led) { return session::ledCodeCell(config, WorldSid, false, 'D', '0', led + 1); });
    // 18 LEDs with three axes give codes 0 to 53, and six sensor codes follow at 54 to 59, 60
    // together.
    EXPECT_EQ(r.columnCount, 60);
    EXPECT_EQ(r.isoCodes[0], "D0SHRI00LEWSDSX0");
    // Index 14 is 3 * 4 + 2, the Z code of the LED with zero-based number 4, which is cell 5 in
    // the table.
    EXPECT_EQ(r.isoCodes[14], "D0TRRI01LMWSDSZ0");
    EXPECT_EQ(r.isoCodes[54], "D0SENSTORE99PO00");
    EXPECT_EQ(r.isoCodes[55], "D0SENSBORE99PO00");
    EXPECT_EQ(r.isoCodes[56], "D0SENSMIRE99PO00");
    EXPECT_EQ(r.isoCodes[57], "D0SENSTOBL99PO00");
    EXPECT_EQ(r.isoCodes[59], "D0SENSMIBL99PO00");
}

TEST(Reprocess, RawFileOfAnExportReprocessesToTheSameExport)
{
    for (DeviceType type : {WorldSid, WorldSid5th}) {
        SCOPED_TRACE(type);
        TempDir dir;
        const Config config = torvan::testing::sampleConfig();
        std::string error;
        // The file must exist before the first conversion, as both conversions look for it in this
        // folder. An empty return value means that writing failed.
        ASSERT_FALSE(sim::writeCalibrationFile(dir.path().string(), type, "123", "01-02-2025", "Left Side", &error).empty())
            << error;
        FakeOperator op;
        op.allowMessages = false;

        // The download and its first export, which writes the raw data file beside it.
        DataSet download = rawDownload(type, "Left Side");
        processAsDownload(download, config, op, dir.path().string());
        Workspace workspace;
        ExportWritten written;
        ASSERT_EQ(session::exportDataSet(op, config, download, {0, 0, 0}, dir.file("T1.CSV"), Now, workspace, &written), 0);
        // lastFile names the raw file and not the CSV, so the raw file is the later of the two.
        ASSERT_EQ(written.lastFile, dir.file("T1.RDF"));

        // Re-processing it through the Plot page's file selection.
        DataSet r;
        int flag = 0;
        std::vector<std::string> log;
        FileReadHooks hooks;
        hooks.raw = dialogue(config, op, flag, log, dir.path().string(), "Left Side", 'D');
        int events = 0;
        // The handler is set after the download has been processed, so it counts only events of
        // the second read. Testing for exactly 3 sets the flag once; with >= the events during the
        // conversion would set it again, and the check for 0 below would fail.
        op.onProcessEvents = [&] {
            if (++events == 3)
                flag = 1;  // the operator presses "Continue Reprocessing"
        };
        op.expectFile(dir.file("T1.RDF"));
        op.expectMessage("Re-Processing Raw Data File");
        op.progressValues();
        ASSERT_EQ(GetFileData(r, config, op, hooks), 0);
        EXPECT_EQ(op.messages().back().text, "Set the ISO Codes and then click on Continue Reprocessing button");
        EXPECT_GE(events, 3);  // the conversion keeps the window alive too
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[1], "button shown");
        EXPECT_EQ(log[2], "button hidden");

        // One time column and 90 channel codes make 91, which is why the code loop below ends at
        // 90.
        EXPECT_EQ(r.columnCount, 91);
        EXPECT_EQ(r.sampleCount, Rows);
        EXPECT_EQ(r.typeName(), download.typeName());
        EXPECT_EQ(r.filePath, dir.file("T1.RDF"));
        EXPECT_EQ(r.isRelative, 0);
        EXPECT_EQ(r.filterCode, '0');
        EXPECT_EQ(r.hasRawWords, 1);
        EXPECT_EQ(r.rawFileSaved, 1);
        for (int k = 0; k < 90; ++k)
            EXPECT_EQ(r.isoCodes[k], download.isoCodes[k]) << k;
        // Exact equality is right here, since both conversions start from the same raw words and
        // the same calibration.
        EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.begin() + Rows * 91, download.samples.begin()));

        // Exporting the re-processed data gives the first export again, byte for byte,
        // but for the two blanks the raw data file keeps before "Trigger:" in the comment.
        EXPECT_EQ(r.testComment, "ATD-5  ");
        std::filesystem::create_directories(dir.path() / "again");
        // The separate folder keeps the first T1.CSV intact for the byte comparison.
        const std::string again = (dir.path() / "again" / "T1.CSV").string();
        ASSERT_EQ(FileSaveTo(op, config, r, {0, 0, 0}, again, Now), 0);
        std::string bytes = readBytes(again);
        const std::size_t at = bytes.find("ATD: ATD-5  ,");
        ASSERT_NE(at, std::string::npos);
        // "ATD: " and "ATD-5" take five characters each, so the two extra blanks stand at offsets
        // 10 and 11 from the match.
        bytes.erase(at + 10, 2);
        EXPECT_TRUE(bytes == readBytes(dir.file("T1.CSV")));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "again" / "T1.RDF"));
    }
}

TEST(Reprocess, PositionsComeBackFromTheRawWords)
{
    TempDir dir;
    const Config config = torvan::testing::sampleConfig();
    ASSERT_FALSE(sim::writeCalibrationFile(dir.path().string(), WorldSid, "123", "01-02-2025", "Right Side").empty());
    DataSet download = rawDownload(WorldSid, "Right Side");
    // The raw writer is given the CSV name and puts its own extension on it, so the file to read
    // back is R.RDF.
    download.filePath = dir.file("R.CSV");
    ASSERT_EQ(FileSave_Raw(download, download.filePath, download.calDate, "07:08:09"), 0);

    DataSet r;
    r.filePath = dir.file("R.RDF");
    int flag = 0;
    std::vector<std::string> log;
    FakeOperator op;
    RawFileHooks hooks = dialogue(config, op, flag, log, dir.path().string(), "Right Side", 'H');
    // Nothing in this test sets the flag, so the wait from dialogue would never return.
    hooks.awaitCodes = nullptr;  // headless: codes and direction as the hooks give them
    ASSERT_EQ(ReadRawFile(r, op, hooks), 0);
    EXPECT_EQ(r.columnCount, 61);
    EXPECT_EQ(r.directionLabel, "Right Side");
    EXPECT_EQ(r.isoCodes[0], "H0SHRI00REWSDSX0");
    // Right side: X negated into the dummy frame.
    for (int i = 0; i < Rows; i += 37)
        for (int led = 0; led < 18; ++led) {
            // The model is evaluated at the row's own time: row 37 is -10 + 3.7 = -6.3 ms. LED 4
            // is then compared with columns 13, 14 and 15, as column 0 holds the time. A tolerance
            // is needed because the reference is the model's position and not another conversion.
            const sim::CalLed p = sim::ForwardModel::crashPulse(WorldSid, -10.0 + 0.1 * i, 30.0, 2.0, 40.0)[led];
            EXPECT_NEAR(r.at(i, 1 + 3 * led), -p.x, 0.1) << "row " << i << " LED " << led;
            EXPECT_NEAR(r.at(i, 2 + 3 * led), p.y, 0.1);
            EXPECT_NEAR(r.at(i, 3 + 3 * led), p.z, 0.1);
        }
}

TEST(Reprocess, MissingCalibrationFileLeavesTheDataSet)
{
    TempDir dir;
    const Config config = torvan::testing::sampleConfig();
    DataSet download = rawDownload(WorldSid, "Left Side");
    download.filePath = dir.file("M.CSV");
    ASSERT_EQ(FileSave_Raw(download, download.filePath, download.calDate, "07:08:09"), 0);

    DataSet r;
    r.applyTypeGeometry(Polar);
    r.setShape(2, 15);
    // This value and the path "before" are markers: if the failed read changed the data set, they
    // would show it.
    r.samples[7] = 7.0f;
    r.filePath = "before";
    // Starting at 1 lets the wait return at once, as no event handler is set here to press the
    // button.
    int flag = 1;
    std::vector<std::string> log;
    FileReadHooks hooks;
    FakeOperator op;
    hooks.raw = dialogue(config, op, flag, log, dir.path().string(), "Left Side", 'D');
    op.expectFile(dir.file("M.RDF"));
    op.expectMessage("Re-Processing Raw Data File");
    op.expectMessage(CalFileErrorTitle);
    // The failure comes late, after the raw file was parsed and the operator was asked for codes,
    // so none of that partial work may reach r.
    EXPECT_EQ(GetFileData(r, config, op, hooks), -1);
    EXPECT_EQ(op.messages().back().text, CalFileErrorText);
    EXPECT_EQ(r.deviceType, Polar);
    EXPECT_EQ(r.columnCount, 15);
    EXPECT_EQ(r.samples[7], 7.0f);
    EXPECT_EQ(r.filePath, "before");
}
