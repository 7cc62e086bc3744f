// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The instrument's calibration file: its name, loading it as little-endian
// float32 and the index grids that locate every curve.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processing/CalibrationLayout.h"
#include "processing/DataSet.h"

namespace torvan {

// "SN%s_%s_%s_cal.bin" from serial number, calibration date and direction label.
std::string calibrationFileName(std::string_view serialNumber, std::string_view calDate,
                                std::string_view directionLabel);

// A name that stays inside the folder it is looked up in: no path separator,
// drive colon or parent reference. The name is built from instrument and operator
// text, so anything else is refused rather than read from elsewhere.
bool isPlainFileName(std::string_view name);

// Reads up to maxValues little-endian float32 values from the file (whatever the
// machine's byte order). False when the file cannot be opened or read; trailing
// bytes that do not make a whole value are ignored.
bool loadCalibrationValues(const std::string& path, std::vector<float>& values,
                           std::size_t maxValues = CalValuesCapacity);

// Index grid of one block: curve[row][column] points at the first (ratio, slope)
// pair of the cell's curve or is null (no curve); pointCount[row] is n of the row
// (a curve holds n + 1 pairs).
struct CurveGrid {
    const float* curve[CalMaxRows][CalMaxBreakpoints + 1] = {};
    int pointCount[CalMaxRows] = {};
    int rows = 0;
    int columnsPlusOne = 0;         // breakpoints + 1
    const double* breakpoints = nullptr;
    const double* levels = nullptr;  // the family's Y levels
};

// The loaded calibration of one family, with grids pointing into its values.
// Not copyable: the grids point into the object's own storage.
class Calibration {
public:
    Calibration() = default;
    Calibration(const Calibration&) = delete;
    Calibration& operator=(const Calibration&) = delete;

    // Takes the file's values and builds the grids of the family of `type`.
    // False (and an explanation in `error`) when the values are fewer than the
    // family's curves need; the object is then empty.
    bool build(DeviceType type, std::vector<float> values, std::string* error = nullptr);
    bool loaded() const { return layout_ != nullptr; }

    const CalFamilyLayout& layout() const { return *layout_; }
    const CurveGrid& grid(int block) const { return grids_[block]; }
    const std::vector<float>& values() const { return values_; }

private:
    std::vector<float> values_;
    const CalFamilyLayout* layout_ = nullptr;
    CurveGrid grids_[CalBlockCount];
};

}  // namespace torvan
