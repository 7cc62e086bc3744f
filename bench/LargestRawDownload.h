// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The largest raw WorldSID download (25,000 ms, 250,000 samples, a 60 MB
// stream) as the benchmarks fetch it from the simulated instrument: the
// instrument holding the recording, and what the driver reads from the Connect
// page for it.

#include <string>

#include "device/Device.h"
#include "session/Download.h"
#include "sim/Simulator.h"

namespace largest {

inline const char* const Serial = "101";
inline const char* const CalDate = "01-15-2026";
inline const char* const Label = "Left Side";
inline constexpr int StartMs = -50;
inline constexpr int StopMs = 24950;

// A WorldSID instrument on `address` holding the recording.
inline torvan::sim::SimulatorOptions instrument(const std::string& address)
{
    torvan::sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.typeText = "WorldSID";
    o.serialNumber = Serial;
    o.calDate = CalDate;
    o.status = 3;
    o.erased = false;
    o.recordStartMs = StartMs;
    o.recordStopMs = StopMs;
    return o;
}

// The Connect page of the window after connecting to it, for the whole recording.
inline torvan::session::DownloadInputs downloadInputs(const torvan::DeviceInfo& info,
                                                     const std::string& calibrationFolder)
{
    torvan::session::DownloadInputs in;
    in.deviceType = torvan::WorldSid;
    in.calDate = info.calDate;
    in.triggerMode = info.triggerMode;
    in.directionValue = "LE";
    in.directionLabel = Label;
    in.serialNumber = info.serialNumber;
    in.startTimeMs = StartMs;
    in.stopTimeMs = StopMs;
    in.dataStartText = info.dataStartMs;
    in.dataStopText = info.dataStopMs;
    in.ledCodeCells.assign(18, "D 0 RIBS 04 LE OU DS XYZ ");
    in.connectSerialValue = info.serialValue;
    in.calibrationFolder = calibrationFolder;
    return in;
}

}  // namespace largest
