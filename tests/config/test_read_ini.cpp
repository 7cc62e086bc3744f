// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "IniTest.h"
#include "config/ReadINIfile.h"
#include "support/FakeOperator.h"

using torvan::Config;
using torvan::testing::FakeOperator;
using torvan::testing::IniTest;
using torvan::testing::templateText;

namespace {

// Writes INI files into a test directory, runs ReadINIfile on it and checks the return value, the
// filled Config and the popups. The tests that write the main file start from templateText() and
// change chosen entries, so a failing read points at the entry changed. Popups are announced with
// expectMessage before the read that raises them. A return of -1 stands for a main file that is
// absent, lacks a required key or holds a malformed number; codes that are too short, values that
// are too long and an adapter file without its key are made usable and still give 0.
TEST_F(IniTest, ShippedTemplateReadsCompletelyWithDefaultAdapter)
{
    write("Torvan_6_0.ini", templateText());
    ASSERT_EQ(torvan::ReadINIfile(config, op, dir), 0);
    EXPECT_TRUE(op.popups().empty());
    EXPECT_EQ(config.wsidLeftCodes[0].size(), 10u);
    EXPECT_EQ(config.h3Codes[3], "RIBS 04 LE");
    EXPECT_EQ(config.dataAfterTrigger, 2000);
    EXPECT_EQ(config.downloadStartTime, -10);
    EXPECT_EQ(config.nicToUse, "Default");
}

// The calibration folder is a later key: without it the working directory is
// used, and nothing is said.
TEST_F(IniTest, CalibrationFolderIsReadAndMayBeLeftOut)
{
    // Three states of the key: present, removed from its section, and gone together with the
    // section. The last text is cut from the section header to the end of the template, so a
    // required key placed behind [CalibrationFiles] would make that read return -1.
    const struct {
        std::string text;
        const char* folder;
    } cases[] = {{withValue(templateText(), "CalibrationFiles", "Calibration File Location", "D:\\Torvan\\cal"),
                  "D:\\Torvan\\cal"},
                 {withoutKey(templateText(), "CalibrationFiles", "Calibration File Location"), ""},
                 {templateText().substr(0, templateText().rfind("[CalibrationFiles]")), ""}};
    for (const auto& c : cases) {
        write("Torvan_6_0.ini", c.text);
        Config read;
        // Starts with a value that is in none of the files, so the empty result shows that the
        // read overwrites the field when the key is absent.
        read.calibrationFolder = "left over";
        FakeOperator quiet;
        ASSERT_EQ(torvan::ReadINIfile(read, quiet, dir), 0);
        EXPECT_TRUE(quiet.popups().empty());
        EXPECT_EQ(read.calibrationFolder, c.folder);
    }
}

TEST_F(IniTest, MissingKeyNamesExactlyItsSectionAndKey)
{
    // The section is part of the edit because key names repeat between sections: "Shoulder Rib
    // Rear LED" is used under both WorldSIDleft and WorldSIDright in this suite.
    write("Torvan_6_0.ini", withoutKey(templateText(), "WorldSIDright", "Abdomen 2 Rib Front LED"));
    op.expectMessage("Error Reading Initialization File");
    ASSERT_EQ(torvan::ReadINIfile(config, op, dir), -1);
    ASSERT_EQ(op.popups().size(), 1u);
    EXPECT_EQ(op.popups()[0].text,
              "Error reading initialization file\rCheck Torvan_6_0.ini in Torvan program directory \r"
              "Error in section = WorldSIDright, variable = Abdomen 2 Rib Front LED"
              "\r\r Check for blank or bad entries in the initialization file\r\r"
              "There is also a backup copy of the ini file in the Torvan program directory called Torvan_6_0 - Copy.ini \r"
              "Rename the backup copy to Torvan_6_0.ini to replace the corrupted one. Make another copy first\r"
              "Aborting");
}

TEST_F(IniTest, NonIntegerValuesFail)
{
    // The whole value has to be an integer: "1.5" and "12abc" both begin with digits that a prefix
    // parse would accept as 1 and 12. An empty value fails here too, whereas an empty sensor code
    // is padded and accepted.
    for (const char* bad : {"one", "1.5", "", "12abc"}) {
        SCOPED_TRACE(bad);
        FakeOperator local;
        Config c;
        write("Torvan_6_0.ini", withValue(templateText(), "ALTCSV", "USE ALT CSV", bad));
        local.expectMessage("Error Reading Initialization File");
        ASSERT_EQ(torvan::ReadINIfile(c, local, dir), -1);
        EXPECT_NE(local.popups().at(0).text.find("Error in section = ALTCSV, variable = USE ALT CSV"), std::string::npos);
    }
}

TEST_F(IniTest, SectionAndKeyNamesAreCaseSensitive)
{
    std::string text = templateText();
    // 11 is the length of "[webwidget]" with its brackets, so exactly the header is replaced and
    // the keys below it stay. The section asked for then counts as missing.
    text.replace(text.find("[webwidget]"), 11, "[WebWidget]");
    write("Torvan_6_0.ini", text);
    op.expectMessage();
    ASSERT_EQ(torvan::ReadINIfile(config, op, dir), -1);
    EXPECT_NE(op.popups().at(0).text.find("section = webwidget, variable = widgetType"), std::string::npos);
}

TEST_F(IniTest, MissingFileGivesAbortPopup)
{
    op.expectMessage("Error Reading Initialization File");
    EXPECT_EQ(torvan::ReadINIfile(config, op, dir), -1);
    // The folder named is the one searched, so the operator knows where the file belongs.
    EXPECT_EQ(op.popups().at(0).text,
              "Error reading initialization file,\r Check Torvan_6_0.INI in " + dir.string() + " \r Aborting");
}

TEST_F(IniTest, ShortCodesArePaddedAfterOnePopupEach)
{
    // Codes are filled with '-' up to 10 characters: "ABCDEFG" has 7 and gets three, "RIBS" has 4
    // and gets six, and an empty value becomes ten dashes.
    std::string text = withValue(templateText(), "WorldSIDleft", "Thorax 1 Rib Rear LED", "ABCDEFG");
    text = withValue(text, "WorldSIDright", "Shoulder Rib Rear LED", "");
    text = withValue(text, "HybridIII", "Rib 6 Right", "RIBS");
    write("Torvan_6_0.ini", text);
    op.expectMessage("Error in Torvan INI file");
    op.expectMessage("Error in Torvan INI file");
    op.expectMessage("Error in Torvan INI file");
    ASSERT_EQ(torvan::ReadINIfile(config, op, dir), 0);
    EXPECT_EQ(config.wsidLeftCodes[3], "ABCDEFG---");
    EXPECT_EQ(config.wsidRightCodes[0], "----------");
    EXPECT_EQ(config.h3Codes[11], "RIBS------");
    // The popups come in the order left side, right side, Hybrid III, which the indexes below rely
    // on.
    ASSERT_EQ(op.popups().size(), 3u);
    EXPECT_EQ(op.popups()[0].text, "WorldSID ISO Code left side name too short,  \n Check the INI file and fix it now");
    EXPECT_EQ(op.popups()[1].text, "WorldSID ISO Code right side name too short,  \n Check the INI file and fix it now");
    EXPECT_EQ(op.popups()[2].text, "Hybrid III ISO Code name too short, \n Check the INI file and fix it now");
}

TEST_F(IniTest, LongValuesAreCutToTheirBuffer)
{
    // Each kind of value has its own limit: the 13-character code keeps 10, the 300-character
    // folder 254 and the 40-character alternative name 30. Cutting is not an error, so the read
    // still returns 0.
    std::string text = withValue(templateText(), "WorldSIDleft", "Shoulder Rib Rear LED", "SHRI 00 LEXYZ");
    const std::string folder(300, 'f');
    text = withValue(text, "ExportDefault", "Default Storage location", folder);
    text = withValue(text, "ALTCSV", "alt WS Shoulder Rib Rear LED", std::string(40, 'n'));
    write("Torvan_6_0.ini", text);
    ASSERT_EQ(torvan::ReadINIfile(config, op, dir), 0);
    EXPECT_EQ(config.wsidLeftCodes[0], "SHRI 00 LE");
    EXPECT_EQ(config.defaultStorageLocation, std::string(254, 'f'));
    EXPECT_EQ(config.altWsNames[0], std::string(30, 'n'));
}

TEST_F(IniTest, CommasBecomeUnderscoresOnlyWithAltCsv)
{
    // Any non-zero setting turns the replacement on, hence the 2 next to 1. "x,y,z" shows that
    // every comma is replaced, not just the first, and "," that a value may consist of nothing
    // else.
    for (int alt : {0, 1, 2}) {
        SCOPED_TRACE(alt);
        std::string text = withValue(templateText(), "ALTCSV", "USE ALT CSV", std::to_string(alt));
        text = withValue(text, "ALTCSV", "ISO POSN 3", "a,b");
        text = withValue(text, "ALTCSV", "alt H3Rib 1 Left", "x,y,z");
        text = withValue(text, "ALTCSV", "alt WS Abdomen 2 Rib Front LED", ",");
        write("Torvan_6_0.ini", text);
        Config c;
        ASSERT_EQ(torvan::ReadINIfile(c, op, dir), 0);
        EXPECT_EQ(c.altIsoPosn[3], alt != 0 ? "a_b" : "a,b");
        EXPECT_EQ(c.altH3Names[0], alt != 0 ? "x_y_z" : "x,y,z");
        EXPECT_EQ(c.altWsNames[17], alt != 0 ? "_" : ",");
    }
}

TEST_F(IniTest, AdapterFileCases)
{
    write("Torvan_6_0.ini", templateText());
    {
        // Three outcomes exist for the adapter file. Without it the first test in this suite gets
        // "Default" and no popup; with the key, its value is taken; with the file but not the key,
        // "Default" is used after a popup. The return is 0 each time.
        write("MultipleNICs.ini", "[MultipleNICs]\r\nNIC To Use = 192.168.10.25\r\n");
        Config c;
        ASSERT_EQ(torvan::ReadINIfile(c, op, dir), 0);
        EXPECT_EQ(c.nicToUse, "192.168.10.25");
    }
    {
        // "NIC" is only the beginning of the expected key "NIC To Use", and such a partial name
        // does not count as a match.
        write("MultipleNICs.ini", "[MultipleNICs]\r\nNIC = 1\r\n");
        FakeOperator local;
        local.expectMessage("Error Reading Initialization File");
        Config c;
        ASSERT_EQ(torvan::ReadINIfile(c, local, dir), 0);
        EXPECT_EQ(c.nicToUse, "Default");
        EXPECT_EQ(local.popups().at(0).text,
                  "Error reading initialization file for Multiple Network Adaptors\r"
                  "Check MultipleNICs.ini in Torvan program directory \r"
                  "Using windows Default netwrk Adaptor\r"
                  "If Default network adaptor doesn't work with Torvan run Find Torvans to fix the file");
    }
}

}  // namespace
