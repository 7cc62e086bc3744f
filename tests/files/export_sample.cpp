// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-export-sample FOLDER: writes the exports of fixed data sets (every
// format, absolute and relative, unfiltered and filtered) into FOLDER, so that
// the files one build writes can be compared byte for byte with another's (the
// Windows build's under wine with the Linux build's). Not a test by itself.

#include <cstdio>
#include <filesystem>
#include <string>

#include "ExportFixtures.h"
#include "config/Config.h"
#include "files/FileSave.h"
#include "processing/CalcChannelOffsets.h"
#include "support/FakeOperator.h"

using namespace torvan;


int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvan-export-sample FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(folder);
    Config config;
    const LocalTime moment{2026, 12, 31, 12, 0, 0};
    struct Sample {
        const char* name;
        DeviceType type;
        int columns;
    };
    const Sample samples[] = {{"polar", Polar, 0}, {"h3", Hybrid50th, 0}, {"wsid", WorldSid, 91}};
    const char* const extensions[] = {"CSV", "DAT", "MME"};
    int failures = 0;
    for (const Sample& s : samples)
        for (const char* ext : extensions)
            for (int filter : {0, 180, 1000})
                for (int relative : {0, 1}) {
                    DataSet record = torvan::testing::makeRecord(s.type, 1500, s.columns);
                    torvan::testing::fillCrashPulse(record);
                    // The pre-trigger averages a relative export subtracts (DIAdem: in its offset lines).
                    CalcChannelOffsets(record);
                    ExportChoice choice;
                    choice.filter = filter;
                    choice.absRel = relative;
                    const std::string name = std::string(s.name) + "_" + std::to_string(filter) +
                                             (relative ? "R" : "A") + "." + ext;
                    torvan::testing::FakeOperator op;
                    op.allowMessages = true;
                    if (FileSaveTo(op, config, record, choice, (folder / name).string(), moment) != 0) {
                        std::fprintf(stderr, "torvan-export-sample: %s not written\n", name.c_str());
                        ++failures;
                    }
                }
    return failures == 0 ? 0 : 1;
}
