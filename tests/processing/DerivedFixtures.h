// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Synthetic converted WorldSID records with known geometry: every LED at rest at
// a position typical of its rib, time in column 0, ambient levels behind.

#include <string>

#include "processing/DataSet.h"

namespace torvan::testing {

inline float restX(int led) { return -50.0f + 50.0f * static_cast<float>(led % 3); }
inline float restY(int led) { return 60.0f + static_cast<float>(led % 3); }
inline float restZ(int led) { return -55.0f + 20.0f * static_cast<float>(led / 3); }

inline DataSet makeWorldSidRecord(int rows, DeviceType type = WorldSid, const std::string& label = "Left Side")
{
    DataSet r;
    r.applyTypeGeometry(type);
    r.setShape(rows, 61);
    r.startTimeMs = -10.0f;
    r.directionLabel = label;
    for (int i = 0; i < rows; ++i) {
        r.at(i, 0) = static_cast<float>(r.startTimeMs + i * r.samplePeriodMs);
        for (int led = 0; led < 18; ++led) {
            r.at(i, 1 + 3 * led) = restX(led);
            r.at(i, 2 + 3 * led) = restY(led);
            r.at(i, 3 + 3 * led) = restZ(led);
        }
        for (int a = 0; a < 6; ++a)
            r.at(i, 55 + a) = 1000.0f;
    }
    for (int led = 0; led < 18; ++led) {
        // Main location, side, rib, place on the rib, dimension.
        std::string base = "D0RIBSLE0" + std::to_string(led / 3 + 1) +
                           std::string(led % 3 == 0 ? "RE" : led % 3 == 1 ? "MI" : "FR") + "DS";
        r.isoCodes[3 * led] = base + "X0";
        r.isoCodes[3 * led + 1] = base + "Y0";
        r.isoCodes[3 * led + 2] = base + "Z0";
    }
    return r;
}

// Writes the error marker `code` into all three coordinates of an LED for rows [from, to).
inline void markBad(DataSet& r, int led, int from, int to, int code)
{
    for (int i = from; i < to; ++i)
        for (int c = 0; c < 3; ++c)
            r.at(i, 1 + 3 * led + c) = static_cast<float>(code);
}

}  // namespace torvan::testing
