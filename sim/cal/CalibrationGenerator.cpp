// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/cal/CalibrationGenerator.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "processing/Calibration.h"
#include "sim/cal/CalLayout.h"

namespace torvan::sim {

// Makes a synthetic calibration and writes it as little-endian 32-bit floats. generateCalibration
// walks the layout's blocks, rows, columns and points in file order and stores a ratio from
// curveRatio followed by its slope from curveSlope, which takes its range from here.
// writeCalibrationFile chooses the file name and the variant, then hands the values to
// writeCalibrationValues. Nothing is random: the same family and variant give the same values.
BlockSlopeRange blockSlopeRange(int block)
{
    using namespace callayout;
    switch (block) {
    case MiddleRed:
    case MiddleBlue: return {-3.5, 3.5};
    case TopRed: return {-1.5, 4.0};
    case BottomRed: return {-5.5, 1.0};
    case TopBlue: return {-1.5, 4.0};
    case BottomBlue:
    default: return {-4.0, 1.5};
    }
}

int variantForDirection(const std::string& directionLabel)
{
    // The match is case-sensitive, and any label without "Right", even an empty one, gives variant
    // 0.
    return directionLabel.find("Right") != std::string::npos ? 1 : 0;
}

double curveRatio(int point, int pointCount)
{
    // Denser towards the middle of the range, so the segments differ in length.
    const double s = 2.0 * point / pointCount - 1.0;
    // Runs from -1 at point 0 to 1 at the last point, always rising. With pointCount 4 the results
    // are -1, -0.40625, 0, 0.40625 and 1. pointCount must not be 0.
    return s * (0.75 + 0.25 * s * s);
}

double curveSlope(DeviceType family, int variant, int block, int row, int column, double ratio)
{
    const callayout::Family& layout = callayout::family(family);
    const double Y = layout.levels[static_cast<std::size_t>(row)];
    // column counts from the start of the block's breakpoint list, not from the row's first
    // column. Neither index is checked.
    const double X = layout.columns[static_cast<std::size_t>(block)][static_cast<std::size_t>(column)];
    const BlockSlopeRange range = blockSlopeRange(block);
    const double centre = 0.5 * (range.lowSlope + range.highSlope);
    const double width = 0.5 * (range.highSlope - range.lowSlope) / 1.25;
    // Shifts the waves below so that blocks, variants and families get different curves.
    const double phase = 0.7 * block + 1.3 * variant + (family == WorldSid5th ? 0.4 : 0.0);
    const double gain = 1.0 + 0.015 * std::cos(Y / 31.0 + X / 53.0 + phase);
    const double offset = 0.02 * std::sin(Y / 23.0 + phase) * std::cos(X / 41.0 + 0.3 + phase) +
                          0.01 * std::sin(X / 67.0 - Y / 37.0 + 2.0 * phase);
    // Rises steadily with ratio, and width and gain are positive, so the slopes of a curve
    // increase from point to point.
    const double shape = ratio + 0.35 * ratio * ratio * ratio;
    return centre + offset + width * gain * shape;
}

std::vector<float> generateCalibration(DeviceType family, int variant)
{
    const callayout::Family& layout = callayout::family(family);
    std::vector<float> values;
    values.reserve(layout.valueCount);
    for (int b = 0; b < callayout::BlockCount; ++b) {
        const auto& rows = layout.rows[static_cast<std::size_t>(b)];
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const callayout::Row& row = rows[static_cast<std::size_t>(r)];
            for (int c = row.first; c <= row.last; ++c) {
                // Includes row.n itself: a row with n = 72 gives 73 pairs per curve.
                for (int p = 0; p <= row.n; ++p) {
                    const double ratio = curveRatio(p, row.n);
                    values.push_back(static_cast<float>(ratio));
                    values.push_back(static_cast<float>(curveSlope(family, variant, b, r, c, ratio)));
                }
            }
        }
    }
    return values;
}

bool writeCalibrationValues(const std::string& path, const std::vector<float>& values, std::string* error)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Lowest byte first whatever the host's byte order: 1.0f, with the bits 3F800000, becomes
        // 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failed write may show only now; the stream is
    // tested afterwards for that reason.
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string writeCalibrationFile(const std::string& directory, DeviceType family, const std::string& serialNumber,
                                 const std::string& calDate, const std::string& directionLabel, std::string* error)
{
    const std::string name = calibrationFileName(serialNumber, calDate, directionLabel);
    if (!isPlainFileName(name)) {
        if (error)
            *error = "calibration file name \"" + name + "\" is not a plain file name";
        return {};
    }
    std::string path = directory;
    // An empty directory gets no slash, which leaves the path relative to the working directory
    // instead of pointing at the root.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    if (!writeCalibrationValues(path, generateCalibration(family, variantForDirection(directionLabel)), error))
        return {};
    return path;
}

}  // namespace torvan::sim
