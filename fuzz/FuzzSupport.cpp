// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <cstring>
#include <fstream>
#include <random>

namespace torvan::fuzz {

namespace {
// Provides a temporary folder, file writing, splitting of one input into several parts, and a
// 64-bit hash of a data set. The folder is created at the first request, shared by the whole
// process and removed at normal exit. fingerprint feeds fields, arrays and strings into one Hash
// in a fixed order, so changing that order changes the result. fillBeforeRecord loads a data set
// with known values.
struct Scratch {
    std::filesystem::path path;
    Scratch()
    {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("torvan_fuzz_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~Scratch()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            // Xor first, then multiply, so the order of the bytes matters; the unsigned product
            // wraps around by definition.
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void value(const T& v)
    {
        // Hashes the object's raw memory, so T must be a plain value without padding or pointers,
        // or equal values could hash differently.
        bytes(&v, sizeof v);
    }
    void text(const std::string& s)
    {
        // The length goes in first, so "ab" then "c" differs from "a" then "bc".
        value(s.size());
        bytes(s.data(), s.size());
    }
};
}  // namespace

const std::filesystem::path& scratchFolder()
{
    static const Scratch scratch;
    return scratch.path;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // A new file rather than the old one cut to nothing: a file system may write a
    // truncated file out to the disk at once (ext4 does), which would cost each
    // input more than the input's own work.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts)
{
    std::vector<std::string_view> parts;
    // Stops one short of maxParts, because the rest of the input is always added as the last part.
    // With maxParts 3 there are at most two cuts, and later separators stay inside the third part.
    // A limit of 0 or 1, or an empty input, gives one part.
    while (parts.size() + 1 < maxParts) {
        const std::size_t at = input.find(PartSeparator);
        if (at == std::string_view::npos)
            break;
        // The parts are views into the caller's buffer, which must outlive them.
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + PartSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Separators go between parts, with none at the end. An empty list gives an empty string,
        // which splitParts reads back as one empty part.
        if (i > 0)
            out += PartSeparator;
        out += parts[i];
    }
    return out;
}

std::uint64_t fingerprint(const DataSet& r)
{
    Hash h;
    h.value(r.deviceType);
    h.value(r.ledCount);
    h.value(r.coordsPerLed);
    h.value(r.ambientCount);
    h.value(r.columnCount);
    h.value(r.sampleCount);
    h.value(r.samplePeriodMs);
    h.value(r.startTimeMs);
    h.value(r.rawWords.size());
    h.bytes(r.rawWords.data(), r.rawWords.size() * sizeof(std::uint16_t));
    h.value(r.samples.size());
    h.bytes(r.samples.data(), r.samples.size() * sizeof(float));
    h.bytes(r.channelOffsets.data(), sizeof r.channelOffsets);
    for (const ChannelCode& c : r.isoCodes)
        h.text(c.text());
    h.text(r.typeName());
    for (const std::string* s : {&r.serialNumber, &r.calDate, &r.directionLabel, &r.testComment, &r.testDate,
                                 &r.filePath})
        h.text(*s);
    h.value(r.triggerMode);
    h.value(r.isRelative);
    h.value(r.filterCode);
    h.value(r.hasRawWords);
    h.value(r.rawFileSaved);
    return h.h;
}

void fillBeforeRecord(DataSet& r)
{
    r.applyTypeGeometry(Polar);
    r.setShape(4, 15);
    // Runs after setShape, over the size samples has by then; sample 3 becomes 1.5.
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        r.samples[i] = static_cast<float>(i) * 0.5f;
    // 60 words match the 4 by 15 shape; they run from 1000 to 1059.
    r.rawWords.assign(60, 0);
    for (std::size_t i = 0; i < r.rawWords.size(); ++i)
        r.rawWords[i] = static_cast<std::uint16_t>(1000 + i);
    r.isoCodes[0] = "D0RIBS04OUPEDSX0";
    r.serialNumber = "77";
    r.calDate = "06-30-2026";
    r.testComment = "data set in memory";
    r.filePath = "before.CSV";
    r.startTimeMs = -10.0f;
}

}  // namespace torvan::fuzz
