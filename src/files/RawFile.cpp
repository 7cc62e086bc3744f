// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the raw data file (".RDF") beside an export and the diagnostic raw dump.
#include "files/RawFile.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/DumpFileSave.h"
#include "files/NumberFormat.h"
#include "files/PathText.h"

namespace torvan {

namespace {

// A text file written in binary mode (CR line ends exactly as given) through one buffer.
class TextOut {
public:
    explicit TextOut(const std::string& path)
    {
#ifdef _WIN32
        file_ = _wfopen(fsPath(path).c_str(), L"wb");
#else
        file_ = std::fopen(path.c_str(), "wb");
#endif
        buffer_.reserve(Chunk + 64);
    }
    ~TextOut()
    {
        if (file_)
            std::fclose(file_);
    }
    explicit operator bool() const { return file_ != nullptr; }
    void put(std::string_view text)
    {
        buffer_.append(text);
        spill();
    }
    void put(char c) { buffer_.push_back(c); }
    void putInt(long long v)
    {
        char text[24];
        char* end = numfmt::appendInt(text, v);
        buffer_.append(text, end);
        spill();
    }
    bool close()
    {
        bool ok = flush();
        if (std::fclose(file_) != 0)
            ok = false;
        file_ = nullptr;
        return ok;
    }

private:
    static constexpr std::size_t Chunk = 1 << 20;
    void spill()
    {
        if (buffer_.size() >= Chunk)
            flush();
    }
    bool flush()
    {
        const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
        failed_ = failed_ || !ok;
        buffer_.clear();
        return !failed_;
    }

    std::FILE* file_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
};

std::string cutAtAny(std::string_view text, std::string_view stops)
{
    return std::string(text.substr(0, std::min(text.size(), text.find_first_of(stops))));
}

}  // namespace

int FileSave_Raw(TestRecord& record, std::string_view calDateText, std::string_view timeOfDay)
{
    const std::size_t dot = record.filePath.rfind('.');
    if (dot == std::string::npos)
        return -1;
    const std::size_t words = static_cast<std::size_t>(record.sampleCount) * limits::RawWordsPerSample;
    if (record.sampleCount < 0 || record.rawWords.size() < words)
        return -1;  // the raw words are not those of this data set; a file of them would mislead
    record.filePath = record.filePath.substr(0, dot + 1) + "RDF";
    record.serialNumber = cutAtAny(record.serialNumber, "\r,");

    TextOut out(record.filePath);
    if (!out)
        return -1;
    if (record.profile().rawWords) {
        out.put("Torvan Type: ");
        out.put(record.profile().name);
        out.put('\r');
    }
    out.put(record.serialNumber);
    out.put('\r');
    out.put(record.testComment);
    out.put("  Trigger:");
    out.putInt(record.triggerMode);
    out.put('\r');
    out.put(record.testDate);
    out.put('\r');
    out.put(timeOfDay);
    out.put('\r');
    out.put(numfmt::fixed(static_cast<double>(record.startTimeMs), 6));
    out.put('\r');
    out.put(cutAtAny(calDateText, "\r"));
    out.put('\r');
    const std::uint16_t* w = record.rawWords.data();
    for (int s = 0; s < record.sampleCount; ++s) {
        for (int k = 0; k < limits::RawWordsPerSample; ++k) {
            out.putInt(*w++);
            out.put(k + 1 < limits::RawWordsPerSample ? ',' : '\r');
        }
    }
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

int DumpFileSave(TestRecord& record, Operator& op, int records, int wordsPerRecord, std::string_view tnTypeText,
                 int dlStartTimeMs)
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
    record.filePath = *chosen;
    if (records < 0 || wordsPerRecord < 0 ||
        static_cast<std::size_t>(records) * static_cast<std::size_t>(wordsPerRecord) > record.rawWords.size())
        return -1;

    TextOut out(record.filePath);
    if (!out)
        return -1;
    out.put("Torvan Type:");
    out.put(tnTypeText);
    out.put('\r');
    // The time is kept in single precision and grows by the double 0.1 each line,
    // so its rounding accumulates as the instrument's tools expect.
    float time = static_cast<float>(dlStartTimeMs);
    const std::uint16_t* w = record.rawWords.data();
    for (int r = 0; r < records; ++r) {
        std::string t = numfmt::fixed(static_cast<double>(time), 1);
        if (t.size() < 4)
            t.insert(0, 4 - t.size(), ' ');
        out.put(t);
        out.put(',');
        for (int k = 0; k < wordsPerRecord; ++k) {
            out.putInt(static_cast<long long>(static_cast<std::int16_t>(*w++)) * 2);
            out.put(',');
        }
        out.put('\r');
        time = static_cast<float>(static_cast<double>(time) + 0.1);
    }
    return out.close() ? 0 : -1;
}

}  // namespace torvan
