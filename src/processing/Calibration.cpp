// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/Calibration.h"

#include "common/FileKind.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace torvan {

// Names, reads and indexes the calibration file. The file is one flat run of floats without any
// directory, so build walks the family's layout table in file order and records where each curve
// starts. The grids hold raw pointers into the values the object owns, and loaded() turns true
// only when all of them are set.
std::string calibrationFileName(std::string_view serialNumber, std::string_view calDate,
                                std::string_view directionLabel)
{
    std::string name = "SN";
    name += serialNumber;
    name += '_';
    name += calDate;
    name += '_';
    name += directionLabel;
    name += "_cal.bin";
    return name;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty())
        return false;
    if (name.find_first_of("/\\:") != std::string_view::npos)
        return false;
    // Functions taking a C string stop at a NUL, so the name opened would be shorter than the one
    // checked.
    if (name.find('\0') != std::string_view::npos)
        return false;
    return name != "." && name != "..";
}

bool loadCalibrationValues(const std::string& path, std::vector<float>& values, std::size_t maxValues)
{
    // A pipe would hold the conversion until someone writes to it.
    if (!isRegularFile(std::filesystem::path(path)))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<unsigned char> bytes(maxValues * 4);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets only the eof and fail bits, which is no error here; 10
    // bytes read give 2 values.
    if (in.bad())
        return false;
    const std::size_t count = static_cast<std::size_t>(in.gcount()) / 4;
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* b = &bytes[i * 4];
        const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values[i] = v;
    }
    return true;
}

bool Calibration::build(DeviceType type, std::vector<float> values, std::string* error)
{
    // Cleared first, so that loaded() is false on every early return.
    layout_ = nullptr;
    const CalFamilyLayout& layout = calibrationLayout(type);
    const std::size_t needed = layoutValueCount(layout);
    if (needed != layout.valueCount) {
        // The tables themselves are inconsistent; never index with them.
        if (error)
            *error = "calibration layout does not add up to the file size";
        return false;
    }
    if (values.size() < needed) {
        if (error)
            *error = "calibration file holds " + std::to_string(values.size()) + " values, " +
                     std::to_string(needed) + " needed";
        values_.clear();
        return false;
    }
    // Moved in before base is taken, since the grids must point into the member's storage.
    values_ = std::move(values);
    const float* base = values_.data();
    std::size_t offset = 0;
    for (int b = 0; b < CalBlockCount; ++b) {
        const CalBlockLayout& bl = layout.blocks[static_cast<std::size_t>(b)];
        CurveGrid& g = grids_[b];
        // The reset leaves a null curve in each cell outside its row's first to last column.
        g = CurveGrid{};
        g.rows = layout.rowCount;
        g.columnsPlusOne = bl.breakpointCount + 1;
        g.breakpoints = bl.breakpoints;
        g.levels = layout.levels;
        for (int r = 0; r < layout.rowCount; ++r) {
            const CalRowLayout& rl = bl.rows[static_cast<std::size_t>(r)];
            g.pointCount[r] = rl.pointCount;
            for (int c = rl.firstColumn; c <= rl.lastColumn; ++c) {
                g.curve[r][c] = base + offset;
                // Pairs are two floats, so a pointCount of 72 makes a curve of 73 * 2 = 146
                // floats. Block, then row, then column must stay the nesting order, as curveOffset
                // counts the same way.
                offset += static_cast<std::size_t>(rl.pointCount + 1) * 2;
            }
        }
    }
    layout_ = &layout;
    return true;
}

}  // namespace torvan
