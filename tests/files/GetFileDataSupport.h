// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Plot page's file selection under test: a Polar CSV export of `rows`
// samples, the page hooks logged in call order, and a downloaded data set in
// memory that a read replaces.

#include <string>
#include <vector>

#include "files/GetFileData.h"
#include "processing/DataSet.h"

namespace torvan::testing {

inline std::string polarCsv(int rows)
{
    std::string s = "Torvan Type: Polar,,,,,,Data is Absolute,,,,,,ISO Filter code=0 - no filter,,,,ISO CSV Format\r"
                    "Torvan Facing Toward Dummy Left Side,,,,,,Serial Number:5,,,,,,ISO Test Object code=D,,,,Trigger:0\r"
                    "ATD: x,,,,,,Test Date:01-01-2020,,,,,,ISO Position code=0\rTime(ms)";
    for (int k = 0; k < 12; ++k)
        s += ",D0RIBS04OUPEDSX0";
    s += ",D0SENSLE9999PO00,D0SENSRI9999PO00\r";
    for (int i = 0; i < rows; ++i) {
        s += std::to_string(-10 + i) + ",";
        for (int c = 1; c < 15; ++c)
            s += std::to_string(c * 10 + (i % 4)) + ",";
        s += "\r";
    }
    return s;
}

struct Calls {
    std::vector<std::string> log;
    FileReadHooks hooks()
    {
        FileReadHooks h;
        h.disconnect = [this] { log.push_back("disconnect"); };
        h.ctrlScreens = [this] { log.push_back("ctrlScreens"); };
        h.showFilePath = [this](const std::string& p) { log.push_back("path " + p); };
        h.setupPlotScreen = [this] { log.push_back("plot"); };
        h.setupExportScreen = [this] { log.push_back("export"); };
        return h;
    }
};

inline DataSet inMemory()
{
    DataSet r;
    r.applyTypeGeometry(Hybrid50th);
    r.setShape(3, 27);
    r.samples[5] = 5.5f;
    r.filePath = "Downloaded";
    r.hasRawWords = 1;
    r.rawFileSaved = 0;
    return r;
}

}  // namespace torvan::testing
