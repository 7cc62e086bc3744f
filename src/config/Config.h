// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

namespace torvan {

// Settings read once at start-up from "Torvan_6_0.ini" (and the adapter choice
// from "MultipleNICs.ini"); read-only afterwards.
struct Config {
    // Buffer sizes of the text fields, terminator included: a value of the file
    // is cut to one less than these.
    static constexpr std::size_t CodeBuffer = 11;
    static constexpr std::size_t NameBuffer = 31;
    static constexpr std::size_t FolderBuffer = 255;
    static constexpr std::size_t NicBuffer = 16;
    static constexpr std::size_t CodeLength = 10;

    std::array<std::string, 18> wsidLeftCodes;
    std::array<std::string, 18> wsidRightCodes;
    int useMmeIrtChannelNames = 0;
    std::array<std::string, 12> h3Codes;
    int useAltCsv = 0;
    std::array<std::string, 10> altIsoPosn;
    std::array<std::string, 12> altH3Names;
    std::array<std::string, 18> altWsNames;
    int widgetType = 0;
    int bufferType = 0;
    int dataAfterTrigger = 2000;
    int downloadStartTime = -10;
    int downloadStopTime = 400;
    int defaultExportFormat = 1;
    int defaultRelativeAbsolute = 0;
    std::string defaultStorageLocation;
    std::string defaultReadLocation;
    // Folder of the calibration files ("SN..._cal.bin"); "" = the working directory.
    // Optional in the file: a configuration without it keeps the working directory.
    std::string calibrationFolder;
    std::string nicToUse = "Default";
    // The test summary's limits as the section SummaryLimitsSection gives them
    // (session/SummaryLimits.h): key -> value, or nullopt for a key written
    // without one. Keys the file leaves out take their defaults.
    std::map<std::string, std::optional<double>> summaryLimitValues;
};

// The section of "Torvan_6_0.ini" that holds the test summary's limits.
inline constexpr const char* SummaryLimitsSection = "Test_Summary_Limits";

}  // namespace torvan
