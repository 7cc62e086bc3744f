// SPDX-License-Identifier: GPL-3.0-or-later
// A raw download as the instrument sends it: frames of the forward model over a
// crash pulse, 0.1 ms apart from -10 ms, with the identity fields a download
// gives the record. Tests and the fuzz seeds build their raw recordings from it.
#pragma once

#include <cstddef>
#include <string>

#include "processing/DataSet.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"

namespace torvan::testing {

inline DataSet rawCrashDownload(DeviceType type, const std::string& direction, int rows)
{
    DataSet r;
    r.applyTypeGeometry(type);
    r.resetTypeName();
    const sim::ForwardModel model(type, sim::variantForDirection(direction));
    r.reserveRawWords(static_cast<std::size_t>(rows) * 120);
    const sim::AmbientCounts ambient{300, 310, 320, 400, 410, 420};
    for (int i = 0; i < rows; ++i)
        model.frame(sim::ForwardModel::crashPulse(type, -10.0 + 0.1 * i, 30.0, 2.0, 40.0), ambient,
                    r.rawWords.data() + static_cast<std::size_t>(i) * 120);
    r.sampleCount = rows;
    r.columnCount = 60;
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.calDate = "01-02-2025";
    r.directionLabel = direction;
    r.testComment = "ATD-5";
    r.testDate = "12-25-2018";
    r.triggerMode = 1;
    r.hasRawWords = 1;
    r.rawFileSaved = 0;
    return r;
}

}  // namespace torvan::testing
