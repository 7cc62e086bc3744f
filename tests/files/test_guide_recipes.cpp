// SPDX-License-Identifier: GPL-3.0-or-later
// The users' guide's Python recipes, run as written (Debian's python3 with
// pandas and numpy) on real exports: the CSV recipe gives the values the
// program itself reads back, and the DIAdem recipe (with its offset line
// applied) and the ISO MME recipe give the relative values of the CSV.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "processing/CalcChannelOffsets.h"
#include "support/FakeOperator.h"
#include "support/TestFolder.h"

using namespace torvan;
namespace fs = std::filesystem;

namespace {

// Every ```python block of the guide, in order.
std::string guideRecipes()
{
    // Joins the blocks into one script, so a later recipe can use names set by an earlier one and
    // the test can use data, diadem and iso at the end. A fence counts only if the whole line
    // matches: "```python" with a trailing blank would be passed over.
    std::istringstream guide(torvan::testing::readBytes(fs::path(TORVAN_SOURCE_DIR) / "docs" / "guide.md"));
    std::string script, line;
    bool inside = false;
    while (std::getline(guide, line)) {
        if (!inside && line == "```python")
            inside = true;
        else if (inside && line == "```")
            inside = false;
        else if (inside)
            script += line + "\n";
    }
    return script;
}

// A table the script printed: a line "NAME ROWS COLUMNS", then the rows.
struct Table {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
};

// Reads word by word, so column names must not contain blanks. It leaves the stream just behind
// its table, and the tables must therefore be read in the order in which the script prints them.
Table readTable(std::istream& in, const std::string& name)
{
    Table t;
    std::string word;
    in >> word >> t.rows >> t.columns;
    EXPECT_EQ(word, name);
    for (int c = 0; c < t.columns; ++c) {
        in >> word;
        t.names.push_back(word);
    }
    t.values.assign(static_cast<std::size_t>(t.rows), std::vector<double>(static_cast<std::size_t>(t.columns)));
    for (auto& row : t.values)
        for (double& v : row)
            in >> v;
    return t;
}

TEST(GuideRecipes, PandasNumpyReadTheExportsAsTheProgramDoes)
{
    const fs::path dir = torvan::testing::freshTestFolder("torvan_guide_");
    DataSet record = torvan::testing::makeRecord(Polar, 400);
    torvan::testing::fillCrashPulse(record);
    // The offsets must be computed before the exports, since the relative export subtracts them
    // and the DIAdem recipe applies them from its file.
    CalcChannelOffsets(record);
    Config config;
    torvan::testing::FakeOperator op;
    for (const char* name : {"T1.CSV", "T1.DAT", "T1.MME"}) {
        // Each export works on its own copy, so nothing it changes can reach the next export or
        // the record used for comparison. The choice stays the same in all three rounds; the file
        // extension selects the format.
        DataSet copy = record;
        ASSERT_EQ(FileSaveTo(op, config, copy, {0, 0, 1}, (dir / name).string(), LocalTime{2026, 1, 2, 3, 4, 5}), 0)
            << name;
    }
    DataSet read;
    ASSERT_EQ(ReadDataFile(read, (dir / "T1.CSV").string(), config, op, FileReadHooks{}), 0);

    // The added lines print each table in the form readTable expects. repr gives enough digits to
    // restore the same double, so printing adds no rounding of its own.
    std::ofstream(dir / "recipes.py") << guideRecipes() << R"(
def table(name, frame):
    print(name, frame.shape[0], frame.shape[1], *frame.columns)
    for row in frame.itertuples(index=False):
        print(*(repr(float(v)) for v in row))

table("csv", data)
table("diadem", diadem)
table("iso", pd.DataFrame({"time": iso.index, iso.name: iso.values}))
)";
    // The script runs inside the test folder, so the recipes find the exports by bare file name.
    // Error output goes to its own file, to be shown if Python fails.
    const std::string command = "cd '" + dir.string() + "' && '" TORVAN_PYTHON3 "' recipes.py > out.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << torvan::testing::readBytes(dir / "err.txt");

    std::ifstream out(dir / "out.txt");
    const Table csv = readTable(out, "csv");
    const Table diadem = readTable(out, "diadem");
    const Table iso = readTable(out, "iso");
    ASSERT_EQ(csv.rows, read.sampleCount);
    ASSERT_EQ(csv.columns, read.columnCount) << "no column shifted or left over";
    EXPECT_EQ(csv.names.front(), "Time(ms)");
    // Column 0 is time, so column c carries the code from slot c - 1.
    for (int c = 1; c < csv.columns; ++c)
        EXPECT_EQ(csv.names[static_cast<std::size_t>(c)], record.isoCodes[static_cast<std::size_t>(c - 1)]);
    ASSERT_EQ(diadem.rows, csv.rows);
    ASSERT_EQ(diadem.columns, csv.columns);
    ASSERT_EQ(iso.rows, csv.rows);
    EXPECT_EQ(iso.names.at(1), csv.names.at(1));

    // The CSV holds two decimals; the other formats hold more.
    const double decimals = 0.005 + 1e-4;
    double largestOffset = 0;
    for (int i = 0; i < csv.rows; ++i) {
        const auto& row = csv.values[static_cast<std::size_t>(i)];
        for (int c = 0; c < csv.columns; ++c) {
            const double v = row[static_cast<std::size_t>(c)];
            // The program and pandas both read the same decimal text, so the values must be equal
            // once narrowed to float. The DIAdem values get a tolerance of half a hundredth, the
            // most that rounding to two decimals can move a value, plus a little for float
            // arithmetic.
            ASSERT_EQ(static_cast<float>(v), read.at(i, c)) << "row " << i << " column " << c;
            ASSERT_NEAR(diadem.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)], v, decimals)
                << "row " << i << " column " << c;
            largestOffset = std::max(largestOffset, std::fabs(double(record.channelOffsets[static_cast<std::size_t>(c)])));
        }
        // The ISO recipe yields seconds, hence the factor 1000 against the milliseconds of the
        // CSV. Its table holds just time and the first channel.
        ASSERT_NEAR(iso.values[static_cast<std::size_t>(i)][0] * 1000.0, row[0], decimals) << "time in s";
        ASSERT_NEAR(iso.values[static_cast<std::size_t>(i)][1], row[1], decimals) << "row " << i;
    }
    // With offsets near zero the comparison above would pass even if the recipe never applied
    // them.
    EXPECT_GT(largestOffset, 1.0) << "the DIAdem recipe had an offset line to apply";
    // A failed ASSERT leaves the test before this line, so the folder with the script and its
    // output then stays on disk.
    fs::remove_all(dir);
}

}  // namespace
