// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/Ipv4.h"
#include "session/ExportRules.h"
#include "session/TestObjects.h"

namespace torvan::cli {

namespace {

// Holds the option definitions, value checks and export step that the commands share. Callbacks
// and validators run while CLI11 parses and store into variables passed by reference, so those
// variables must outlive the parse. A timestamp goes through parseTimestamp twice, once to check
// it and once to store it. Export flags are just collected during the parse; exportChoice later
// turns them into a request, and exportDataSet writes the file with the choice that comes back.
bool number(const std::string& text, std::size_t at, std::size_t width, int& value)
{
    if (at + width > text.size())
        return false;
    const char* first = text.data() + at;
    const char* last = first + width;
    // from_chars alone would take a leading minus sign, and would stop at the first other
    // character and still report success, so "1x" would read as 1.
    for (const char* p = first; p < last; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return std::from_chars(first, last, value).ec == std::errc();
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Expects a value that is not negative and keeps its last two digits: 7 gives "07", 123 gives
// "23".
std::string twoDigits(int v)
{
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::optional<LocalTime> parseTimestamp(const std::string& text)
{
    LocalTime t;
    // The length is tested first, so the separator positions that follow are always inside the
    // text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    if (!number(text, 0, 4, t.year) || !number(text, 5, 2, t.month) || !number(text, 8, 2, t.day) ||
        !number(text, 11, 2, t.hour) || !number(text, 14, 2, t.minute) || !number(text, 17, 2, t.second))
        return std::nullopt;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must pass before it is used as an index into days. number accepts digits alone, so
    // no field can be negative and hour, minute and second need just an upper limit.
    if (t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 || t.second > 59 || t.day < 1)
        return std::nullopt;
    // February 2024 gives 28 + 1 = 29, so 2024-02-30 is refused.
    const int most = days[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
    if (t.day > most)
        return std::nullopt;
    return t;
}

std::string testDateText(const LocalTime& t)
{
    std::string year = std::to_string(t.year);
    // Pads to four digits, so year 987 becomes "0987".
    while (year.size() < 4)
        year.insert(year.begin(), '0');
    return twoDigits(t.month) + "-" + twoDigits(t.day) + "-" + year;
}

void addTimestampOption(CLI::App* sub, std::optional<LocalTime>& moment, const char* what)
{
    // CLI11 runs the check before this callback, so a malformed value ends the parse and never
    // clears moment.
    sub->add_option_function<std::string>(
           "--timestamp", [&moment](const std::string& text) { moment = parseTimestamp(text); },
           std::string("stamp ") + what + " with this local date and time instead of the clock's (\"YYYY-MM-DD HH:MM:SS\"), "
                                          "so that a run can be repeated byte for byte")
        ->type_name("TIME")
        ->check([](const std::string& text) {
            return parseTimestamp(text) ? std::string() : std::string("expected \"YYYY-MM-DD HH:MM:SS\": ") + text;
        });
}

LocalTime stampMoment(const std::optional<LocalTime>& moment)
{
    return moment ? *moment : localTimeNow();
}

void addExportOptions(CLI::App* sub, ExportFlags& flags)
{
    sub->add_option_function<int>(
           "--filter",
           [&flags](int value) {
               // 0 is a filter class of its own, so the value cannot show whether the option was
               // given; filterGiven records that.
               flags.filter = value;
               flags.filterGiven = true;
           },
           "filter class of the export: 0 (unfiltered, the default), 60, 180, 600, 1000; data already filtered "
           "keep their own class")
        ->type_name("CFC")
        ->check(CLI::IsMember({0, 60, 180, 600, 1000}));
    // Kept so that --absolute can exclude it; giving both is then a parse error.
    CLI::Option* relative =
        sub->add_flag("--relative", flags.relative,
                      "export relative to the pre-trigger average (needs 100 samples from -10 ms on; default: "
                      "\"Default Relative_Absolute\" of the configuration; data already zeroed stay relative)");
    sub->add_flag("--absolute", flags.absolute, "export absolute values (no zeroing)")->excludes(relative);
}

std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const DataSet& record,
                                         const ExportFlags& flags)
{
    session::ExportRequest request;
    // With --absolute alone, flags.relative is false and the request asks for absolute values.
    // With neither flag the field stays untouched, which leaves the decision to the session's
    // rules.
    if (flags.relative || flags.absolute)
        request.relative = flags.relative;
    if (flags.filterGiven)
        request.filter = flags.filter;
    return session::exportChoice(op, config, record, request);
}

const CLI::Validator& oneCharacter()
{
    // Static, so the reference handed out stays valid after the return; the other validators here
    // do the same.
    static const CLI::Validator v(
        [](const std::string& text) { return text.size() == 1 ? std::string() : std::string("one character"); },
        "CHAR");
    return v;
}

const CLI::Validator& ipv4Address()
{
    // Takes the text by non-const reference and rewrites it, so options must attach it with
    // transform(), which keeps the change.
    static const CLI::Validator v(
        [](std::string& text) -> std::string {
            const std::optional<std::string> address = canonicalIpv4(text);
            if (!address)
                return "expected an IPv4 address, four numbers 0 to 255 separated by '.': " + text;
            text = *address;
            return {};
        },
        "IPV4");
    return v;
}

namespace {
// Why a file cannot be written at `text` before anything is done: its folder is missing.
std::string missingFolder(const std::string& text)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(text).parent_path();
    // A bare file name has an empty parent and passes, as it means the working directory. The
    // error code overload makes a folder that cannot be examined count as missing instead of
    // throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "no folder " + folder.string() + " for " + text;
    return {};
}
}  // namespace

const CLI::Validator& exportFile()
{
    static const CLI::Validator v(
        [](const std::string& text) -> std::string {
            const std::size_t dot = text.rfind('.');
            std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
            // Upper-cases ASCII letters by hand, independent of the locale. The extension then has
            // to contain one of the three names: "run.v2.csv" yields CSV and passes.
            for (char& c : extension)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            if (extension.find("CSV") == std::string::npos && extension.find("DAT") == std::string::npos &&
                extension.find("MME") == std::string::npos)
                return "the extension picks the format: .CSV, .DAT or .MME: " + text;
            return missingFolder(text);
        },
        "FILE");
    return v;
}

const CLI::Validator& pdfFile()
{
    static const CLI::Validator v(
        [](const std::string& text) -> std::string {
            // extension() keeps the dot, so the comparison includes it. "Report.PDF" passes, but a
            // file named just ".pdf" has no extension and is refused.
            std::string extension = std::filesystem::path(text).extension().string();
            for (char& c : extension)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (extension != ".pdf")
                return "the report is a PDF file, named .pdf: " + text;
            return missingFolder(text);
        },
        "FILE.pdf");
    return v;
}

char windowTestObject(DeviceType type)
{
    return session::defaultTestObject(profileOf(type), session::readTestObjects(session::TestObjectFile));
}

char windowPosition(DeviceType type) { return session::defaultPosition(profileOf(type)); }

int exportDataSet(Operator& op, const Config& config, DataSet& record, Workspace& workspace, const ExportFlags& flags,
                  const std::string& path, const LocalTime& moment)
{
    // Decided before the progress display opens, so a refused choice returns with nothing to close
    // and no file started.
    const std::optional<ExportChoice> choice = exportChoice(op, config, record, flags);
    if (!choice)
        return -1;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    op.progressOpen("Exporting Data", "Writing the export file - Please Wait");
    ExportWritten written;
    // If the path could not be made absolute, it is used as given.
    const int result =
        session::exportDataSet(op, config, record, *choice, ec ? path : full.string(), moment, workspace, &written);
    // Closed on success and failure alike, before any error message is shown.
    op.progressClose();
    if (result != 0) {
        op.message("ERROR", exportFailedText(written.failure));
        return -1;
    }
    std::fprintf(stderr, "%d samples x %d channels written to %s\n", record.sampleCount, record.columnCount,
                 written.file.c_str());
    if (written.rawFile)
        std::fprintf(stderr, "raw data written to %s\n", written.lastFile.c_str());
    return 0;
}

}  // namespace torvan::cli
