// SPDX-License-Identifier: GPL-3.0-or-later
// ISO MME reader: the test description file, the channel files of the CHANNEL
// folder (one column each) and the channel list with the codes.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

#include "files/GetFileData.h"
#include "files/PathText.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"

namespace torvan {
namespace files {

namespace {

// The value after a line's first ':' without its line end; `absent` when there is no ':'.
std::string valueAfterColon(std::string_view line, std::string_view absent, std::size_t maxLength)
{
    // The blank that follows the colon stays in the value, and a colon with nothing after it gives
    // an empty string, not `absent`.
    std::string_view rest;
    if (!textAfter(line, ':', rest))
        return std::string(absent);
    return cutText(withoutLineEnd(rest), maxLength);
}

// folder/name/name.MME -> folder/name/CHANNEL/name. (the name up to its first '.').
std::string channelPrefix(const std::string& mmePath)
{
    const std::size_t sep = lastSeparator(mmePath);
    const std::string folder = sep == std::string::npos ? std::string() : mmePath.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? mmePath : mmePath.substr(sep + 1);
    // The dot is looked for in the name alone, so dots in folder names do no harm:
    // "runs.1/T7.a.MME" gives "runs.1/CHANNEL/T7.".
    const std::size_t dot = name.find('.');
    name = dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
    return folder + "CHANNEL" + PathSeparator + name;
}

// Pads with zeros to at least three digits: 7 gives "007", the ending of that column's channel
// file.
std::string threeDigits(int j)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", j);
    return text;
}

}  // namespace

int readIsoInto(DataSet& r, Operator& op)
{
    std::string line;
    {
        InFile mme(r.filePath);
        if (!mme) {
            refuseUnopened(op, "The ISO test file", r.filePath);
            return -1;
        }
        if (searchKey(line, mme.get(), "Date of the test"))
            r.testDate = valueAfterColon(line, "unknown", limits::TestDateLength);
        else
            r.testDate = "unknown";
    }
    const std::string prefix = channelPrefix(r.filePath);

    long count = 0;
    {
        InFile first(prefix + "001");
        if (!first) {
            refuseUnopened(op, "The ISO channel file", prefix + "001");
            return -1;
        }
        std::FILE* f = first.get();
        // The header searches of this block only move forward, so they must run in the order in
        // which the keys stand in the file. A key that is missing uses up the rest of the file,
        // and the next required search then refuses it.
        searchKey(line, f, "Name of the channel");
        r.isRelative = contains(line, "Relative") ? 1 : 0;
        if (!searchKey(line, f, "Torvan Type")) {
            op.message("Error", "Not a Valid Torvan File");
            return -1;
        }
        // The type line stays in `line` for the serial number, direction and trigger mode below;
        // no other line may be read before those are taken.
        if (GetTNtype(r, line, op) != 0)
            return -1;
        {
            const std::size_t at = line.find("s/n:");
            r.serialNumber = at == std::string::npos
                                 ? std::string("unknown")
                                 : cutText(leadingDigits(std::string_view(line).substr(at + 4)), limits::SerialNumberLength);
        }
        r.directionLabel = directionFromLine(line, r.deviceType);
        r.triggerMode = triggerModeIn(line);

        searchKey(line, f, "Data source");
        r.testComment = valueAfterColon(line, " ", limits::TestCommentLength);

        searchKey(line, f, "Time of first sample");
        {
            std::string_view rest;
            // The header gives seconds: "-0.05" becomes -50 ms.
            r.startTimeMs = textAfter(line, ':', rest) ? static_cast<float>(1000.0 * leadingDouble(rest)) : 0.0f;
        }
        if (!searchKey(line, f, "Number of samples")) {
            op.message("Error in Plot", "The ISO channel file " + prefix + "001 gives no number of samples");
            return -1;
        }
        std::string_view rest;
        if (textAfter(line, ':', rest))
            count = leadingLong(rest);
        // A negative count would turn into a huge one in the cast to size_t below.
        if (count < 0)
            count = 0;
    }
    // Checked before setShape, while the count is still wide, so that the cast to int cannot cut
    // it.
    const std::size_t capacityRows = maxRowsFor(r.columnCount);
    if (static_cast<std::size_t>(count) > capacityRows) {
        refuseOverCapacity(op, "Samples in the file", static_cast<std::size_t>(count), capacityRows);
        return -1;
    }
    if (!r.setShape(static_cast<int>(count), r.columnCount))
        return -1;
    const std::size_t rows = static_cast<std::size_t>(count);
    const std::size_t cols = static_cast<std::size_t>(r.columnCount);
    // Column 0 holds the time. Each value is worked out from its row number in double, so rounding
    // errors do not add up over a long recording.
    for (std::size_t i = 0; i < rows; ++i)
        r.samples[i * cols] = static_cast<float>(static_cast<double>(r.startTimeMs) + static_cast<double>(i) * r.samplePeriodMs);

    // All channel files are open at once and read a block of rows at a time, so that
    // the rows being filled stay in the cache however long the recording is.
    struct Channel {
        std::string path;
        std::unique_ptr<InFile> file;
        // Reads through the FILE that `file` owns; declared after it, so it is destroyed first.
        std::unique_ptr<NumberScanner> scan;
    };
    // Entry 0 stays empty, because column 0 has no file; index j is thus both the column and the
    // file number.
    std::vector<Channel> channels(cols);
    for (std::size_t j = 1; j < cols; ++j) {
        Channel& ch = channels[j];
        ch.path = prefix + threeDigits(static_cast<int>(j));
        ch.file = std::make_unique<InFile>(ch.path);
        if (!*ch.file) {
            refuseUnopened(op, "The ISO channel file", ch.path);
            return -1;
        }
        // The samples follow this line, and the scanner starts at the file's current position.
        // Without the key the file is at its end, and the first number asked for fails.
        searchKey(line, ch.file->get(), "End offset interval");
        // Each channel has a buffer of its own, hence 64 KiB at most instead of the default 1 MiB.
        ch.scan = std::make_unique<NumberScanner>(ch.file->get(), 64 * 1024);
    }
    constexpr std::size_t BlockRows = 512;
    for (std::size_t first = 0; first < rows; first += BlockRows) {
        // The last block may be short: 1200 rows are read as 0-511, 512-1023 and 1024-1199.
        const std::size_t last = std::min(rows, first + BlockRows);
        for (std::size_t j = 1; j < cols; ++j) {
            // The scanner keeps its place between blocks, so each channel goes on where its
            // previous block ended.
            NumberScanner& scan = *channels[j].scan;
            for (std::size_t i = first; i < last; ++i)
                if (!scan.nextFloat(r.samples[i * cols + j])) {
                    op.message("Error in Plot",
                               "The ISO channel file " + channels[j].path + " holds fewer samples than it announces");
                    return -1;
                }
        }
    }
    channels.clear();

    {
        InFile list(prefix + "CHN");
        if (!list) {
            refuseUnopened(op, "The ISO channel list", prefix + "CHN");
            return -1;
        }
        // Two lines come before the codes and are skipped.
        readTextLine(line, list.get());
        readTextLine(line, list.get());
        // Code k belongs to sample column k + 1, as the time column has none. Writing the test as
        // k + 1 < cols avoids the wrap of cols - 1 at zero columns.
        for (std::size_t k = 0; k + 1 < cols; ++k) {
            readTextLine(line, list.get());
            std::string_view rest;
            const std::string_view code = textAfter(line, ':', rest) ? withoutLineEnd(rest) : std::string_view{};
            r.isoCodes[k] = std::string(code.substr(0, std::min<std::size_t>(code.size(), limits::IsoCodeLength)));
        }
    }
    return 0;
}

}  // namespace files

int ReadISOFile(DataSet& record, Operator& op)
{
    DataSet next;
    // Only the path is carried over; a failed read leaves `record` as it was.
    next.filePath = record.filePath;
    if (files::readIsoInto(next, op) != 0)
        return -1;
    record = std::move(next);
    return 0;
}

}  // namespace torvan
