// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/cal/CalLayout.h"

namespace torvan::sim::callayout {

namespace {

// Breakpoints given as runs "from x in steps of 10, k values", in thousandths of
// a millimetre, so that each value is the double nearest its decimal text.
std::vector<double> runs(std::initializer_list<std::pair<long, int>> from)
{
    std::vector<double> out;
    // The run {-160'236, 11} gives -160.236, -150.236 and so on up to -60.236. Adding in whole
    // thousandths and dividing once keeps rounding errors from building up along the run.
    for (const auto& [start, count] : from)
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<double>(start + 10'000L * i) / 1000.0);
    return out;
}

// Rows are matched to levels by position, and a row's first and last are indices into the columns
// of its own block. Lists of a different length or order would therefore shift curves to other
// coordinates without any error.
Family worldSid()
{
    Family f;
    f.levels = {25, 30, 35, 40, 50, 60, 70, 80, 90, 100, 110};
    const std::vector<double> x = runs({{-160'236, 11}, {-50'000, 11}, {60'236, 11}});
    f.columns[MiddleRed] = runs({{-164'688, 13}, {-40'000, 9}, {43'610, 8}});
    f.columns[MiddleBlue] = runs({{-145'961, 13}, {-20'000, 5}, {25'961, 9}});
    for (Block b : {TopRed, BottomRed, TopBlue, BottomBlue})
        f.columns[b] = x;
    // The first row belongs to level 25 and covers columns 8 to 21, which is x from -84.688 to 40.
    // That makes 14 curves of 73 pairs, or 2044 floats.
    f.rows[MiddleRed] = {{8, 21, 72},   {5, 23, 86},   {4, 24, 110},  {2, 25, 116},  {1, 28, 146}, {0, 28, 176},
                         {0, 29, 204},  {1, 29, 234},  {1, 29, 262},  {1, 28, 292},  {1, 28, 320}};
    f.rows[MiddleBlue] = {{8, 22, 72},  {7, 23, 86},   {7, 23, 110},  {6, 24, 116},  {5, 25, 146}, {4, 25, 176},
                          {3, 26, 204}, {2, 26, 234},  {1, 26, 262},  {1, 25, 292},  {1, 25, 320}};
    // The outer columns of the top and bottom blocks are shared; only the point counts of the lower rows differ.
    const std::vector<std::pair<int, int>> outer = {{13, 19}, {12, 20}, {11, 21}, {10, 22}, {9, 23}, {7, 25},
                                                    {6, 26},  {4, 28},  {3, 29},  {1, 31},  {0, 32}};
    const std::array<std::array<int, 11>, 4> n = {{
        {129, 173, 199, 225, 266, 276, 278, 277, 274, 269, 266},  // top, red
        {168, 206, 224, 242, 271, 276, 278, 277, 274, 269, 266},  // bottom, red
        {142, 165, 174, 178, 199, 208, 220, 231, 240, 238, 235},  // top, blue
        {142, 175, 188, 207, 245, 245, 248, 245, 241, 238, 235},  // bottom, blue
    }};
    // Has to keep the order of the lines of n, since s indexes both.
    const Block sensorBlocks[4] = {TopRed, BottomRed, TopBlue, BottomBlue};
    for (int s = 0; s < 4; ++s)
        for (std::size_t r = 0; r < outer.size(); ++r)
            f.rows[sensorBlocks[s]].push_back({outer[r].first, outer[r].second, n[static_cast<std::size_t>(s)][r]});
    // Equals what countValues finds in the rows above: 305'935 pairs of two floats. A change to
    // any row has to be carried over here.
    f.valueCount = 611'870;
    // In the order k1 to k4, so the red set has its bottom sensor at (0.059, 53.899) and its top
    // sensor at (-14.858, -67.752).
    f.red = {14.858, 0.059, 53.899, 67.752};
    f.blue = {0.733, -0.733, 46.751, 46.751};
    f.startZRed = {-54.7, 0.0, 43.6};
    f.startZBlue = {-35.9, 0.0, 35.9};
    return f;
}

Family worldSid5th()
{
    Family f;
    f.levels = {25, 30, 35, 40, 50, 60, 70, 80, 90, 100};
    const std::vector<double> x = runs({{-130'100, 10}, {-30'000, 7}, {40'100, 10}});
    // Steps of 10 except from -73 to -69 and from 1 to 5, so an x value cannot be worked out from
    // its index alone.
    f.columns[MiddleRed] = {-143, -133, -123, -113, -103, -93, -83, -73, -69, -59, -49, -39, -29,
                            -19,  -9,   1,    5,    15,  25,  35,  45,  55,  65,  75,  85};
    f.columns[MiddleBlue] = runs({{-114'000, 8}, {-40'000, 8}, {34'000, 9}});
    for (Block b : {TopRed, BottomRed, TopBlue, BottomBlue})
        f.columns[b] = x;
    f.rows[MiddleRed] = {{7, 20, 66},   {6, 20, 102},  {5, 20, 120},  {4, 21, 138},  {3, 21, 172},
                         {2, 23, 206},  {0, 23, 210},  {0, 24, 212},  {0, 24, 238},  {0, 24, 266}};
    f.rows[MiddleBlue] = {{8, 16, 66},  {6, 18, 102},  {6, 18, 120},  {5, 19, 138},  {4, 20, 172},
                          {3, 21, 206}, {2, 22, 210},  {2, 22, 212},  {1, 23, 238},  {0, 24, 266}};
    // Unlike in worldSid(), the column spans are not the same for all four outer blocks: at level
    // 35 the red ones use columns 7 to 19, the blue ones 8 to 18. Each block is therefore written
    // out in full.
    f.rows[TopRed] = {{10, 16, 130}, {9, 17, 141}, {7, 19, 169}, {7, 19, 187}, {5, 21, 204},
                      {4, 22, 218},  {4, 22, 235}, {3, 23, 239}, {1, 25, 240}, {0, 26, 241}};
    f.rows[BottomRed] = {{10, 16, 140}, {9, 17, 193}, {7, 19, 198}, {7, 19, 202}, {5, 21, 210},
                         {4, 22, 221},  {4, 22, 235}, {3, 23, 239}, {1, 25, 240}, {0, 26, 241}};
    f.rows[TopBlue] = {{10, 16, 118}, {9, 17, 136}, {8, 18, 178}, {7, 19, 182}, {5, 21, 192},
                       {4, 22, 204},  {4, 22, 216}, {3, 23, 229}, {1, 25, 240}, {0, 26, 241}};
    f.rows[BottomBlue] = {{10, 16, 103}, {9, 17, 129}, {8, 18, 149}, {7, 19, 178}, {5, 21, 185},
                          {4, 22, 196},  {4, 22, 209}, {3, 23, 216}, {1, 25, 221}, {0, 26, 226}};
    // Again the sum over the rows, 213'884 pairs of two floats.
    f.valueCount = 427'768;
    f.red = {7.95, 7.758, 42.022, 53.711};
    f.blue = {-5.311, 5.311, 40.618, 40.636};
    f.startZRed = {-54.7, 0.0, 43.6};
    f.startZBlue = {-35.9, 0.0, 35.9};
    return f;
}

}  // namespace

const Family& family(DeviceType type)
{
    // Each table is built once, on the first call, and lives until the program ends, so callers
    // may keep the returned reference. Initialisation of local statics is thread-safe.
    static const Family ws = worldSid();
    static const Family w5 = worldSid5th();
    return type == WorldSid5th ? w5 : ws;
}

std::size_t countValues(const Family& f)
{
    std::size_t total = 0;
    // Works from the rows alone and does not read valueCount, so the two can be checked against
    // each other. Both ends of a column span count, and n is the number of segments, hence the two
    // additions of 1.
    for (const auto& block : f.rows)
        for (const Row& r : block)
            total += static_cast<std::size_t>(r.last - r.first + 1) * static_cast<std::size_t>(r.n + 1) * 2;
    return total;
}

}  // namespace torvan::sim::callayout
