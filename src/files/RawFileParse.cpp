// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing a raw data file: the seven header lines and the raw words.
#include <algorithm>
#include <string>

#include "files/GetFileData.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"

namespace torvan {

namespace files {

namespace {

// "Cut": the text ends at its first CR or comma (and at an LF, so that a file whose
// lines end in CR LF reads the same).
std::string cutLine(const std::string& line, std::size_t maxLength)
{
    return cutText(cutAt(line, "\r\n,"), maxLength);
}

// 120 words to a sample, as 16-bit words; the data end at the first item that is not
// a word, and an incomplete last sample is not counted.
int readRawSamples(std::FILE* file, DataSet& r, Operator& op)
{
    constexpr std::size_t perSample = limits::RawWordsPerSample;
    const std::size_t capacity = limits::RawWords / perSample;
    const std::uint64_t byBytes = bytesLeft(file) / (2 * perSample) + 1;
    const std::size_t bound = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, byBytes));
    if (!r.reserveRawWords(bound * perSample))
        return -1;
    NumberScanner scan(file);
    auto nextWord = [&](std::uint16_t& out) {
        long v = 0;
        if (!scan.nextLong(v) || v < 0 || v > 65535)
            return false;
        out = static_cast<std::uint16_t>(v);
        return true;
    };
    std::size_t complete = 0;
    for (; complete < bound; ++complete) {
        std::uint16_t* sample = r.rawWords.data() + complete * perSample;
        std::size_t k = 0;
        while (k < perSample && nextWord(sample[k]))
            ++k;
        if (k < perSample)
            break;
    }
    if (complete == bound && bound == capacity) {
        std::uint16_t extra[perSample];
        std::size_t k = 0;
        while (k < perSample && nextWord(extra[k]))
            ++k;
        if (k == perSample) {
            refuseOverCapacity(op, "Raw samples in the file", capacity + 1, capacity);
            return -1;
        }
    }
    r.sampleCount = static_cast<int>(complete);
    return 0;
}

}  // namespace

int parseRawFile(DataSet& r, Operator& op)
{
    if (r.filePath.size() <= 3)
        return -1;
    {
        InFile in(r.filePath);
        if (!in) {
            refuseUnopened(op, "The raw data file", r.filePath);
            return -1;
        }
        std::FILE* f = in.get();
        std::string line;

        readTextLine(line, f);
        if (GetTNtype(r, line, op) != 0)
            return -1;
        if (!r.profile().rawWords) {
            // Only instruments that send raw words have them; nothing else can be converted.
            op.message("Error in Plot", "Not a Valid Torvan Type");
            return -1;
        }
        readTextLine(line, f);
        r.serialNumber = cutLine(line, limits::SerialNumberLength);

        readTextLine(line, f);
        {
            const std::string cut = cutLine(line, std::string::npos);
            r.triggerMode = triggerModeIn(cut);
            const std::size_t at = cut.find("Trigger:");
            r.testComment = cutText(std::string_view(cut).substr(0, at), limits::TestCommentLength);
        }
        readTextLine(line, f);
        r.testDate = cutLine(line, limits::TestDateLength);
        readTextLine(line, f);  // time of day the file was written: not used
        readTextLine(line, f);
        r.startTimeMs = static_cast<float>(leadingDouble(line));
        readTextLine(line, f);
        r.calDate = cutLine(line, limits::CalDateLength);

        if (readRawSamples(f, r, op) != 0 || refuseWithoutSamples(op, r))
            return -1;
    }

    return 0;
}

}  // namespace files

}  // namespace torvan
