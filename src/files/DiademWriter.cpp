// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/DiademWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/IsoWriter.h"
#include "files/NumberFormat.h"
#include "files/OutputFile.h"
#include "files/PathText.h"
#include "processing/Zeroing.h"

namespace torvan {

namespace {

// Turns one data set into a text header and a binary channel file, in a single pass of control
// through FileSave_DIADEM. The header comes first, with a global block and then one block per
// column, built from the data set's fields, the codes in `rows` and the small text helpers here.
// Writing the first column's block also switches `path` to the data file's extension, so the
// header must be opened before that and the data file after it. The values are then regrouped from
// rows into columns and written in the order the header's start positions assume.
void line(OutputFile& f, std::string_view text)
{
    f.put(text);
    f.put("\r\n");
}

// 104: the download date MM-DD-YYYY as MM.DD.YYYY, at most 10 characters.
std::string diademDate(std::string date)
{
    // Each length test guards the index it precedes, so a short or empty date passes through
    // without an out-of-range write: "03-15-2024" gives "03.15.2024", "03-1" gives "03.1".
    if (date.size() > 2)
        date[2] = '.';
    if (date.size() > 5)
        date[5] = '.';
    if (date.size() > 10)
        date.resize(10);
    return date;
}

}  // namespace

int FileSave_DIADEM(const DataSet& record, const ExportRows& rows, std::string& path, const LocalTime& now,
                    FileBatch* batch)
{
    // The header names its data file: the two reach their names together or not at all.
    FileBatch own;
    FileBatch& files = batch ? *batch : own;
    const int relative = rows.relative;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return -1;
    upperCaseExtension(path, dot);
    const std::size_t separator = lastSeparator(path);
    // The last dot must belong to the file name, with at least one character before it: "a.b/name"
    // fails because its dot lies in the folder, "dir/.DAT" because the name is empty.
    if (separator == std::string::npos || separator > dot || separator + 1 == dot)
        return -1;

    OutputFile header(path, &files);
    if (!header.isOpen())
        return -1;
    line(header, "DIAEXTENDED  {@:ENGLISH");
    line(header, "");
    line(header, "#BEGINGLOBALHEADER");
    line(header, "  1,WINDOWS 32Bit");
    line(header, "  2,{@R:810 {@V:8.10.1292 {@F:4.00");
    line(header, "101,Torvan Type:" + record.typeName() + " ");
    line(header, relative != 0 ? "102,Data is Relative" : "102,Data is Absolute");
    line(header, "103," + record.serialNumber + "  Direction:" + record.directionLabel +
                     " Trigger:" + std::to_string(record.triggerMode));
    line(header, "104," + diademDate(record.testDate));
    line(header, "105," + timeOfDayText(now));
    line(header, "106," + record.testComment);
    line(header, "111,9.9E+34");
    line(header, "112,High -> Low");
    line(header, "#ENDGLOBALHEADER");
    line(header, "");

    // Zeroed columns are the ones the driver prepared (markers plus offset).
    const bool zeroing = exportIsZeroing(record, relative);
    const std::string samples = std::to_string(record.sampleCount);
    for (int c = 0; c < record.columnCount; ++c) {
        line(header, "#BEGINCHANNELHEADER");
        if (c == 0) {
            line(header, "200,time");
        } else {
            // Column 0 is time and has no code, so column c takes code slot c - 1.
            const ChannelCode& code = rows.code(record, c - 1);
            line(header, "200," + code.text());
            line(header, "201," + ChannelDescription(code, relative));
            line(header, code.isAmbient() ? "202,1" : "202,mm");
        }
        line(header, "210,EXPLICIT");
        // Done once, in the first block, so every 211 entry names the data file: "dir/run.DAT"
        // yields "211,run.R32". The header is already open under its own name.
        if (c == 0)
            path.replace(dot + 1, 3, "R32");
        line(header, "211," + path.substr(separator + 1));
        line(header, "213,CHANNEL");
        line(header, "214,REAL32");
        line(header, "220," + samples + " ");
        // One-based position of the column's first value in the data file: with 1000 samples,
        // column 2 starts at 2001. The product is formed in long long so that it cannot overflow
        // int.
        line(header, "221," + std::to_string(static_cast<long long>(c) * record.sampleCount + 1));
        if (zeroing && exportZeroesColumn(record, c))
            line(header, "240," + numfmt::fixed(-record.channelOffsets[static_cast<std::size_t>(c)]));
        else
            line(header, "240,0");
        line(header, "241,1.0");
        line(header, "252,No");
        line(header, c == 0 ? "253,increasing" : "253,not calculated");
        line(header, "260,Numeric");
        line(header, "261,1");
        line(header, "262," + std::to_string(c + 1));
        line(header, "263,0");
        line(header, "265,0");
        line(header, "#ENDCHANNELHEADER");
        line(header, "");
    }
    // Without columns the loop never ran, so the extension is switched here, before the data file
    // is opened.
    if (record.columnCount < 1)
        path.replace(dot + 1, 3, "R32");
    if (!header.close())
        return -1;

    OutputFile data(path, &files);
    if (!data.isOpen())
        return -1;
    const std::size_t columns = static_cast<std::size_t>(record.columnCount);
    const std::size_t rowCount = static_cast<std::size_t>(std::max(record.sampleCount, 0));
    // A batch of columns at a time out of the row-major samples: each row is
    // read once per batch rather than once per column.
    constexpr std::size_t Batch = 16;
    std::vector<std::uint32_t> columnsOut(rowCount * Batch);
    for (std::size_t first = 0; first < columns; first += Batch) {
        // The last batch may be narrower: 20 columns go out as 16 and then 4.
        const std::size_t count = std::min(Batch, columns - first);
        for (std::size_t i = 0; i < rowCount; ++i) {
            const float* row = rows.values + i * columns + first;
            for (std::size_t k = 0; k < count; ++k) {
                std::uint32_t bits = std::bit_cast<std::uint32_t>(row[k]);
                // Big-endian machines swap the bytes to keep the file little-endian: 0x11223344
                // becomes 0x44332211.
                if constexpr (std::endian::native == std::endian::big)
                    bits = (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
                // Column k of the batch fills its own run of rowCount values: with 1000 rows, k =
                // 2 and i = 5 land at 2005.
                columnsOut[k * rowCount + i] = bits;
            }
        }
        data.putBytes(columnsOut.data(), count * rowCount * sizeof(std::uint32_t));
    }
    if (!data.close())
        return -1;
    // With a caller's batch nothing is committed here, so 0 then means both files were written and
    // closed, and committing is left to the caller.
    return batch || own.commit() ? 0 : -1;
}

}  // namespace torvan
