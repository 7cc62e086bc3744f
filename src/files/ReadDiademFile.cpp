// SPDX-License-Identifier: GPL-3.0-or-later
// DIAdem reader: the text header (read in binary, so CR and LF are lines of their
// own) and the REAL32 channel data file beside it.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/GetFileData.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "processing/Zeroing.h"

namespace torvan {
namespace files {

namespace {

// Builds the value from its bytes by shifts, so the result does not depend on the machine's own
// byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0. Each byte is widened to unsigned
// first, so that a high top byte does not overflow a signed int.
float readLittleEndianFloat(const unsigned char* b)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Puts the error markers of a relative export back: the writer stored a marker k of
// a zeroed group as k + offset so that the header's offset would leave it k. The
// groups are exactly those the export zeroes (processing/Zeroing.h).
void restoreMarkers(DataSet& r)
{
    const int cpl = r.coordsPerLed;
    if (cpl < 2)
        return;
    // Column 0 is the time, so groups start at 1, and the bound admits only whole groups. With 3
    // coordinates and 10 columns, g is 1, 4 and 7.
    for (int g = 1; g + cpl - 1 < r.columnCount; g += cpl) {
        if (!exportZeroesGroup(r, g))
            continue;
        for (int row = 0; row < r.sampleCount; ++row) {
            float* v = &r.samples[static_cast<std::size_t>(row) * r.columnCount + g];
            // With an offset of 12.5, a stored 15.5 leaves 3 and is put back as marker 3. All
            // coordinates of the group must give the same k, so that a single measured value near
            // a whole number is not taken for a marker. The tolerance absorbs single precision
            // rounding. A difference of -3 matches too and also becomes +3.
            for (int k = 1; k <= 9; ++k) {
                bool all = true;
                for (int c = 0; c < cpl && all; ++c)
                    all = std::fabs(std::fabs(static_cast<double>(v[c]) - r.channelOffsets[g + c]) - k) < 0.001;
                if (all) {
                    for (int c = 0; c < cpl; ++c)
                        v[c] = static_cast<float>(k);
                    break;
                }
            }
        }
    }
}

}  // namespace

int readDiademInto(DataSet& r, Operator& op)
{
    InFile in(r.filePath);
    if (!in) {
        refuseUnopened(op, "The DIAdem header file", r.filePath);
        return -1;
    }
    std::FILE* f = in.get();
    std::string line;

    if (!searchKey(line, f, "Torvan Type", true)) {
        op.message("Error", "Not a Valid Torvan File");
        return -1;
    }
    if (GetTNtype(r, line, op) != 0)
        return -1;

    searchKey(line, f, "102,", true);
    r.isRelative = contains(line, "Relative") ? 1 : 0;

    searchKey(line, f, "103,", true);
    {
        std::string_view rest;
        r.serialNumber = textAfter(line, ',', rest) ? cutText(leadingDigits(rest), limits::SerialNumberLength)
                                                    : std::string("unknown");
        r.directionLabel = directionFromLine(line, r.deviceType);
        r.triggerMode = triggerModeIn(line);
    }

    searchKey(line, f, "104,", true);
    {
        std::string_view rest;
        r.testDate = textAfter(line, ',', rest) ? cutText(withoutLineEnd(rest), limits::TestDateLength)
                                                : std::string("unknown");
    }

    searchKey(line, f, "106,", true);
    {
        std::string_view rest;
        r.testComment = textAfter(line, ',', rest) ? cutText(withoutLineEnd(rest), limits::TestCommentLength)
                                                   : std::string(" ");
    }

    if (!searchKey(line, f, "220,", true)) {
        op.message("Error in Plot", "The DIAdem header holds no sample count (key 220)");
        return -1;
    }
    long count = 0;
    {
        std::string_view rest;
        if (textAfter(line, ',', rest))
            count = leadingLong(rest);
    }
    // A line without a comma leaves the count at 0 as well; the file is then read as one without
    // rows.
    if (count < 0)
        count = 0;
    const std::size_t capacityRows = maxRowsFor(r.columnCount);
    // Tested before any storage is set up and before the count is narrowed to int for setShape().
    if (static_cast<std::size_t>(count) > capacityRows) {
        refuseOverCapacity(op, "Samples in the file", static_cast<std::size_t>(count), capacityRows);
        return -1;
    }

    // The time column has no code here, so there is one channel fewer than columns. Channel k
    // keeps its code in isoCodes[k] but its offset in channelOffsets[k + 1], which is indexed by
    // column: with 10 columns, k runs from 0 to 8 and the offsets fill 1 to 9.
    for (int k = 0; k <= r.columnCount - 2; ++k) {
        if (!searchKey(line, f, "200,", true)) {
            op.message("Error in Plot", "The DIAdem header describes fewer channels than its type has");
            return -1;
        }
        const std::string_view code = withoutLineEnd(std::string_view(line).substr(line.find("200,") + 4));
        r.isoCodes[k] = std::string(code.substr(0, std::min<std::size_t>(code.size(), limits::IsoCodeLength)));
        searchKey(line, f, "240,", true);
        const std::size_t at = line.find("240,");
        // The sign is turned: the header gives the number to add, the record keeps the one to
        // subtract. "240,-12.5" is kept as 12.5, the form restoreMarkers() relies on.
        r.channelOffsets[k + 1] = at == std::string::npos
                                      ? 0.0f
                                      : -static_cast<float>(leadingDouble(std::string_view(line).substr(at + 4)));
    }

    // The data file: the header's path with its first ".DAT" made ".R32".
    std::string dataPath = r.filePath;
    const std::size_t dat = dataPath.find(".DAT");
    if (dat != std::string::npos)
        dataPath = dataPath.substr(0, dat) + ".R32";
    InFile data(dataPath);
    if (!data) {
        refuseUnopened(op, "The DIAdem data file", dataPath);
        return -1;
    }
    const std::size_t rows = static_cast<std::size_t>(count);
    const std::size_t cols = static_cast<std::size_t>(r.columnCount);
    // Checked before the table is allocated, so that a wrong count in the header cannot claim
    // memory for values the file lacks. 1000 rows of 10 columns need 40000 bytes; further bytes
    // are ignored.
    if (bytesLeft(data.get()) < rows * cols * 4) {
        op.message("Error in Plot", "The DIAdem data file " + dataPath + " holds fewer values than its header announces");
        return -1;
    }
    if (!r.setShape(static_cast<int>(rows), r.columnCount))
        return -1;
    std::vector<unsigned char> column(rows * 4);
    // The file holds one whole column after another, while samples holds row after row, so each
    // value is moved to its row: with 10 columns, row 2 of column 3 goes to index 23. One column
    // buffer serves for all.
    for (std::size_t c = 0; c < cols; ++c) {
        if (rows > 0 && std::fread(column.data(), 1, column.size(), data.get()) != column.size())
            return -1;
        for (std::size_t i = 0; i < rows; ++i)
            r.samples[i * cols + c] = readLittleEndianFloat(&column[i * 4]);
    }

    r.startTimeMs = rows > 0 ? r.samples[0] : 0.0f;
    // Must come before the flag is cleared below. The values are kept as stored, with the header's
    // offsets beside them in channelOffsets and not applied, so the record itself is not relative.
    if (r.isRelative == 1)
        restoreMarkers(r);
    r.isRelative = 0;
    return 0;
}

}  // namespace files

// Reads into a fresh record that takes over only the path, and replaces the caller's record once
// everything has succeeded. After -1 the earlier data set is still whole, and after success
// nothing of it remains in fields the reader did not set.
int ReadDiademFile(DataSet& record, Operator& op)
{
    DataSet next;
    next.filePath = record.filePath;
    if (files::readDiademInto(next, op) != 0)
        return -1;
    record = std::move(next);
    return 0;
}

}  // namespace torvan
