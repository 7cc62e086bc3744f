// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the raw data file (".RDF") beside an export and the diagnostic raw dump.
#include "files/RawFile.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/DumpFileSave.h"
#include "files/NumberFormat.h"
#include "files/OutputFile.h"
#include "files/PathText.h"

namespace torvan {

namespace {

// Formats straight into the file's buffer. 24 characters hold any 64-bit value, the longest being
// 20 with its sign, and advance() then takes the end of the digits.
void putInt(OutputFile& out, long long v)
{
    out.advance(numfmt::appendInt(out.room(24), v));
}

// Without a stop character the search gives npos, and the smaller size() keeps the whole text.
// "DS12,b" cut at CR or comma gives "DS12".
std::string cutAtAny(std::string_view text, std::string_view stops)
{
    return std::string(text.substr(0, std::min(text.size(), text.find_first_of(stops))));
}

}  // namespace

int FileSave_Raw(const DataSet& record, std::string& path, std::string_view calDateText, std::string_view timeOfDay,
                 FileBatch* batch)
{
    const std::size_t dot = extensionDot(path);
    if (dot == std::string::npos)
        return -1;
    // A negative sample count would wrap to a huge number here, so its sign is tested separately
    // below. Until these checks pass, `path` is unchanged and no file is begun.
    const std::size_t words = static_cast<std::size_t>(record.sampleCount) * limits::RawWordsPerSample;
    if (record.sampleCount < 0 || record.rawWords.size() < words)
        return -1;  // the raw words are not those of this data set; a file of them would mislead
    path = path.substr(0, dot + 1) + "RDF";

    OutputFile out(path, batch);
    if (!out.isOpen())
        return -1;
    if (record.profile().rawWords) {
        out.put("Torvan Type: ");
        out.put(record.profile().name);
        out.put('\r');
    }
    // A CR inside the serial number would add a line and shift the header lines after it, which
    // parseRawFile tells apart only by their order.
    out.put(cutAtAny(record.serialNumber, "\r,"));
    out.put('\r');
    out.put(record.testComment);
    out.put("  Trigger:");
    putInt(out, record.triggerMode);
    out.put('\r');
    out.put(record.testDate);
    out.put('\r');
    out.put(timeOfDay);
    out.put('\r');
    out.put(numfmt::fixed(static_cast<double>(record.startTimeMs), 6));
    out.put('\r');
    out.put(cutAtAny(calDateText, "\r"));
    out.put('\r');
    // The size check above keeps this pointer inside the words. Commas part the words of one
    // sample and a CR ends it.
    const std::uint16_t* w = record.rawWords.data();
    for (int s = 0; s < record.sampleCount; ++s) {
        for (int k = 0; k < limits::RawWordsPerSample; ++k) {
            putInt(out, *w++);
            out.put(k + 1 < limits::RawWordsPerSample ? ',' : '\r');
        }
    }
    // With a batch, 0 means only that the file is complete; it gets its final name at the batch's
    // commit().
    return out.close() ? 0 : -1;
}

std::string rawDumpStartFolder()
{
#ifdef _WIN32
    return "C:\\";
#else
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
#endif
}

int DumpFileSave(const DataSet& record, Operator& op, int records, int wordsPerRecord, std::string_view tnTypeText,
                 int dlStartTimeMs, std::string* chosenPath, std::string* failure)
{
    FileDialogRequest request;
    request.save = true;
    request.title = "Save Data File";
    request.defaultDirectory = rawDumpStartFolder();
    request.defaultFileSpec = "*.CSV";
    request.fileTypeList = "*.CSV";
    request.restrictToTypes = true;
    const std::optional<std::string> chosen = op.selectFile(request);
    if (!chosen || chosen->empty())
        return -1;
    // Set before the checks and the writing, so that the caller has the name even when -1 follows.
    if (chosenPath)
        *chosenPath = *chosen;
    // The signs are tested first because a negative number would wrap in the casts. This refusal
    // leaves `failure` untouched, as a cancelled dialog does.
    if (records < 0 || wordsPerRecord < 0 ||
        static_cast<std::size_t>(records) * static_cast<std::size_t>(wordsPerRecord) > record.rawWords.size())
        return -1;

    OutputFile out(*chosen);
    auto failed = [&] {
        if (failure)
            *failure = out.error();
        return -1;
    };
    if (!out.isOpen())
        return failed();
    out.put("Torvan Type:");
    out.put(tnTypeText);
    out.put('\r');
    // The time is kept in single precision and grows by the double 0.1 each line,
    // so its rounding accumulates as the instrument's tools expect.
    float time = static_cast<float>(dlStartTimeMs);
    const std::uint16_t* w = record.rawWords.data();
    for (int r = 0; r < records; ++r) {
        // Short times are padded on the left to four characters: "5.0" becomes " 5.0", while
        // "12.0" stays as it is.
        std::string t = numfmt::fixed(static_cast<double>(time), 1);
        if (t.size() < 4)
            t.insert(0, 4 - t.size(), ' ');
        out.put(t);
        out.put(',');
        for (int k = 0; k < wordsPerRecord; ++k) {
            // The word is taken as signed and widened before doubling: 65535 is read as -1 and
            // written as -2, and 32768 gives -65536.
            putInt(out, static_cast<long long>(static_cast<std::int16_t>(*w++)) * 2);
            out.put(',');
        }
        out.put('\r');
        time = static_cast<float>(static_cast<double>(time) + 0.1);
    }
    return out.close() ? 0 : failed();
}

}  // namespace torvan
