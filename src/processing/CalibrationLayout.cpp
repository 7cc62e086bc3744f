// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/CalibrationLayout.h"

namespace torvan {
namespace {

// Breakpoints are given in thousandths so that each value is the exact double of its decimal text.
template <std::size_t N>
constexpr std::array<double, N> steps(std::array<long, 3> start, std::array<int, 3> count)
{
    // Joins three runs of values 10 apart. The counts must add up to N: fewer would leave zeros at
    // the end, and more would index past the array, which a constexpr table rejects at compile
    // time.
    std::array<double, N> out{};
    std::size_t k = 0;
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < count[s]; ++i)
            out[k++] = static_cast<double>(start[s] + 10'000L * i) / 1000.0;
    return out;
}

// One level per row of every block in the family, so the length must equal the layout's row count;
// the layout passes on a bare pointer without a size.
constexpr double wsLevels[11] = {25, 30, 35, 40, 50, 60, 70, 80, 90, 100, 110};
constexpr double w5Levels[10] = {25, 30, 35, 40, 50, 60, 70, 80, 90, 100};

// Runs from -160.236 to -60.236, -50 to 50 and 60.236 to 160.236, so the gaps where runs meet are
// 10.236 rather than 10.
constexpr auto wsX = steps<33>({-160'236, -50'000, 60'236}, {11, 11, 11});
constexpr auto wsZRed = steps<30>({-164'688, -40'000, 43'610}, {13, 9, 8});
constexpr auto wsZBlue = steps<27>({-145'961, -20'000, 25'961}, {13, 5, 9});
constexpr auto w5X = steps<27>({-130'100, -30'000, 40'100}, {10, 7, 10});
// Written out in full; the step is 10 except from -73 to -69 and from 1 to 5, where it is 4.
constexpr double w5ZRed[25] = {-143, -133, -123, -113, -103, -93, -83, -73, -69, -59, -49, -39, -29,
                               -19,  -9,   1,    5,    15,  25,  35,  45,  55,  65,  75,  85};
constexpr auto w5ZBlue = steps<25>({-114'000, -40'000, 34'000}, {8, 8, 9});

// Each row triple is first column, last column and point count. {8, 21, 72} means 14 curves of 73
// pairs, or 14 * 146 = 2044 floats. Columns count from 0 up to the number of breakpoints, one more
// than there are breakpoints. Summed over all six blocks the triples give exactly 611,870 floats,
// so changing one means changing that total too, or build refuses the layout.
const CalFamilyLayout worldSidLayout{
    WorldSid,
    11,
    wsLevels,
    {{
        {30, wsZRed.data(), {{{8, 21, 72}, {5, 23, 86}, {4, 24, 110}, {2, 25, 116}, {1, 28, 146}, {0, 28, 176},
                              {0, 29, 204}, {1, 29, 234}, {1, 29, 262}, {1, 28, 292}, {1, 28, 320}}}},
        {27, wsZBlue.data(), {{{8, 22, 72}, {7, 23, 86}, {7, 23, 110}, {6, 24, 116}, {5, 25, 146}, {4, 25, 176},
                               {3, 26, 204}, {2, 26, 234}, {1, 26, 262}, {1, 25, 292}, {1, 25, 320}}}},
        {33, wsX.data(), {{{13, 19, 129}, {12, 20, 173}, {11, 21, 199}, {10, 22, 225}, {9, 23, 266}, {7, 25, 276},
                           {6, 26, 278}, {4, 28, 277}, {3, 29, 274}, {1, 31, 269}, {0, 32, 266}}}},
        {33, wsX.data(), {{{13, 19, 168}, {12, 20, 206}, {11, 21, 224}, {10, 22, 242}, {9, 23, 271}, {7, 25, 276},
                           {6, 26, 278}, {4, 28, 277}, {3, 29, 274}, {1, 31, 269}, {0, 32, 266}}}},
        {33, wsX.data(), {{{13, 19, 142}, {12, 20, 165}, {11, 21, 174}, {10, 22, 178}, {9, 23, 199}, {7, 25, 208},
                           {6, 26, 220}, {4, 28, 231}, {3, 29, 240}, {1, 31, 238}, {0, 32, 235}}}},
        {33, wsX.data(), {{{13, 19, 142}, {12, 20, 175}, {11, 21, 188}, {10, 22, 207}, {9, 23, 245}, {7, 25, 245},
                           {6, 26, 248}, {4, 28, 245}, {3, 29, 241}, {1, 31, 238}, {0, 32, 235}}}},
    }},
    611'870,
    {14.858, 0.059, 53.899, 67.752},
    {0.733, -0.733, 46.751, 46.751},
    {-54.7, 0.0, 43.6},
    {-35.9, 0.0, 35.9},
};

// The same scheme with 10 rows per block; its triples add up to 427,768 floats.
const CalFamilyLayout worldSid5thLayout{
    WorldSid5th,
    10,
    w5Levels,
    {{
        {25, w5ZRed, {{{7, 20, 66}, {6, 20, 102}, {5, 20, 120}, {4, 21, 138}, {3, 21, 172}, {2, 23, 206},
                       {0, 23, 210}, {0, 24, 212}, {0, 24, 238}, {0, 24, 266}}}},
        {25, w5ZBlue.data(), {{{8, 16, 66}, {6, 18, 102}, {6, 18, 120}, {5, 19, 138}, {4, 20, 172}, {3, 21, 206},
                               {2, 22, 210}, {2, 22, 212}, {1, 23, 238}, {0, 24, 266}}}},
        {27, w5X.data(), {{{10, 16, 130}, {9, 17, 141}, {7, 19, 169}, {7, 19, 187}, {5, 21, 204}, {4, 22, 218},
                           {4, 22, 235}, {3, 23, 239}, {1, 25, 240}, {0, 26, 241}}}},
        {27, w5X.data(), {{{10, 16, 140}, {9, 17, 193}, {7, 19, 198}, {7, 19, 202}, {5, 21, 210}, {4, 22, 221},
                           {4, 22, 235}, {3, 23, 239}, {1, 25, 240}, {0, 26, 241}}}},
        {27, w5X.data(), {{{10, 16, 118}, {9, 17, 136}, {8, 18, 178}, {7, 19, 182}, {5, 21, 192}, {4, 22, 204},
                           {4, 22, 216}, {3, 23, 229}, {1, 25, 240}, {0, 26, 241}}}},
        {27, w5X.data(), {{{10, 16, 103}, {9, 17, 129}, {8, 18, 149}, {7, 19, 178}, {5, 21, 185}, {4, 22, 196},
                           {4, 22, 209}, {3, 23, 216}, {1, 25, 221}, {0, 26, 226}}}},
    }},
    427'768,
    {7.95, 7.758, 42.022, 53.711},
    {-5.311, 5.311, 40.618, 40.636},
    {-54.7, 0.0, 43.6},
    {-35.9, 0.0, 35.9},
};

}  // namespace

// Every type other than WorldSid5th gets the WorldSid layout. The result refers to a constant that
// lives as long as the program, so a Calibration can keep its address.
const CalFamilyLayout& calibrationLayout(DeviceType type)
{
    return type == WorldSid5th ? worldSid5thLayout : worldSidLayout;
}

// Adds up the floats of all curves from the row triples alone, independently of the stored
// valueCount, which lets build compare the two before it indexes anything.
std::size_t layoutValueCount(const CalFamilyLayout& layout)
{
    std::size_t total = 0;
    for (const CalBlockLayout& block : layout.blocks)
        for (int r = 0; r < layout.rowCount; ++r) {
            const CalRowLayout& row = block.rows[static_cast<std::size_t>(r)];
            // Both column limits are inclusive, hence the + 1; the other + 1 is there because n
            // points are stored as n + 1 pairs.
            total += static_cast<std::size_t>(row.lastColumn - row.firstColumn + 1) *
                     static_cast<std::size_t>(row.pointCount + 1) * 2;
        }
    return total;
}

// Finds where a curve starts, counted in floats from the start of the file, by adding the sizes of
// all rows before it; -1 means there is no such curve. It must count in the same order as
// Calibration::build.
long long curveOffset(const CalFamilyLayout& layout, int block, int row, int column)
{
    if (block < 0 || block >= CalBlockCount || row < 0 || row >= layout.rowCount)
        return -1;
    long long offset = 0;
    for (int b = 0; b <= block; ++b) {
        const CalBlockLayout& bl = layout.blocks[static_cast<std::size_t>(b)];
        for (int r = 0; r < layout.rowCount; ++r) {
            const CalRowLayout& rl = bl.rows[static_cast<std::size_t>(r)];
            const long long curveFloats = 2LL * (rl.pointCount + 1);
            if (b == block && r == row) {
                // A column can be valid for the block and still have no curve in this row.
                if (column < rl.firstColumn || column > rl.lastColumn)
                    return -1;
                // In the first WorldSid row, column 10 starts at (10 - 8) * 146 = 292.
                return offset + (column - rl.firstColumn) * curveFloats;
            }
            offset += (rl.lastColumn - rl.firstColumn + 1) * curveFloats;
        }
    }
    return -1;
}

}  // namespace torvan
