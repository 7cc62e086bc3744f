// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: an operator that answers every popup without a
// window, a scratch folder, the splitting of one input into several files, and a
// fingerprint of the data set to prove that a refused input left it alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/Operator.h"
#include "processing/DataSet.h"

namespace torvan::fuzz {

// Answers every question without a window: messages are counted, two-button
// popups take `twoButtonAnswer`, prompts and file dialogs are cancelled.
class QuietOperator : public Operator {
public:
    int messages = 0;
    int popups = 0;  // messages and two-button questions
    int twoButtonAnswer = 1;
    int progressDepth = 0;
    std::string lastTitle;
    std::string lastText;

    void message(std::string_view title, std::string_view text) override
    {
        ++messages;
        ++popups;
        lastTitle = title;
        lastText = text;
    }
    bool confirm(std::string_view, std::string_view) override { return false; }
    int twoButtons(std::string_view, std::string_view, std::string_view, std::string_view, int) override
    {
        ++popups;
        return twoButtonAnswer;
    }
    std::optional<std::string> prompt(std::string_view, std::string_view, std::size_t) override { return std::nullopt; }
    std::optional<std::string> selectFile(const FileDialogRequest&) override { return std::nullopt; }
    void progressOpen(std::string_view, std::string_view) override { ++progressDepth; }
    void progressUpdate(int) override {}
    void progressClose() override { progressDepth = 0; }
    void statusText(std::string_view, Rgb) override {}
    void processEvents() override {}
    // A fuzzed exchange has no instrument to give time to.
    void wait(int) override {}
};

// A broken promise: reported on standard error and ended, so that the fuzzer
// keeps the input and a replaying test fails.
[[noreturn]] inline void violated(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
inline void check(bool ok, const char* what)
{
    if (!ok)
        violated(what);
}

// The folder a target writes its files into: one per process, removed at exit.
const std::filesystem::path& scratchFolder();
// Writes bytes to a file (created or replaced).
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// The separator between the files of one input (DIAdem header and data, the
// files of an ISO MME test, the two configuration files).
inline constexpr std::string_view PartSeparator = "@@NEXT@@";
std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts);
std::string joinParts(const std::vector<std::string>& parts);

// A hash of everything a reader or a download may change in the data set.
std::uint64_t fingerprint(const DataSet& record);
// A small data set with recognisable content, standing for the one in memory.
void fillBeforeRecord(DataSet& record);

}  // namespace torvan::fuzz
