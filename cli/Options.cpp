// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "processing/FilterClass.h"

namespace torvan::cli {

namespace {

bool number(const std::string& text, std::size_t at, std::size_t width, int& value)
{
    if (at + width > text.size())
        return false;
    const char* first = text.data() + at;
    const char* last = first + width;
    for (const char* p = first; p < last; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return std::from_chars(first, last, value).ec == std::errc();
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::string twoDigits(int v)
{
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::optional<LocalTime> parseTimestamp(const std::string& text)
{
    LocalTime t;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    if (!number(text, 0, 4, t.year) || !number(text, 5, 2, t.month) || !number(text, 8, 2, t.day) ||
        !number(text, 11, 2, t.hour) || !number(text, 14, 2, t.minute) || !number(text, 17, 2, t.second))
        return std::nullopt;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 || t.second > 59 || t.day < 1)
        return std::nullopt;
    const int most = days[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
    if (t.day > most)
        return std::nullopt;
    return t;
}

std::string testDateText(const LocalTime& t)
{
    std::string year = std::to_string(t.year);
    while (year.size() < 4)
        year.insert(year.begin(), '0');
    return twoDigits(t.month) + "-" + twoDigits(t.day) + "-" + year;
}

void addTimestampOption(CLI::App* sub, std::optional<LocalTime>& moment, const char* what)
{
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
               flags.filter = value;
               flags.filterGiven = true;
           },
           "filter class of the export: 0 (unfiltered, the default), 60, 180, 600, 1000; data already filtered "
           "keep their own class")
        ->type_name("CFC")
        ->check(CLI::IsMember({0, 60, 180, 600, 1000}));
    CLI::Option* relative =
        sub->add_flag("--relative", flags.relative,
                      "export relative to the pre-trigger average (needs 100 samples from -10 ms on; default: "
                      "\"Default Relative_Absolute\" of the configuration; data already zeroed stay relative)");
    sub->add_flag("--absolute", flags.absolute, "export absolute values (no zeroing)")->excludes(relative);
}

std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const TestRecord& record,
                                         const ExportFlags& flags)
{
    ExportChoice choice;
    choice.absRel = flags.relative ? 1 : flags.absolute ? 0 : std::clamp(config.defaultRelativeAbsolute, 0, 1);
    if (record.isRelative == 1) {
        if (flags.absolute) {
            op.message("Export Problem", "Data is Already Zeroed: they can only be exported relative");
            return std::nullopt;
        }
        choice.absRel = 1;
    } else if (record.startTimeMs > -10.0f || record.sampleCount < 100) {
        if (flags.relative) {
            char from[32];
            std::snprintf(from, sizeof from, "%.1f", static_cast<double>(record.startTimeMs));
            op.message("Export Problem", "Not Enough pre-T0 Data for Zeroing: " + std::to_string(record.sampleCount) +
                                             " samples from " + from + " ms; zeroing needs 100 from -10 ms on");
            return std::nullopt;
        }
        choice.absRel = 0;
    }
    choice.filter = flags.filter;
    if (record.filterCode != '0') {
        const int own = filterClass(record.filterCode);
        if (flags.filterGiven && flags.filter != own) {
            op.message("Export Problem", "Data is already filtered (class " + std::to_string(own) +
                                             "): they can only be exported with their own class");
            return std::nullopt;
        }
        choice.filter = own;
    }
    return choice;
}

const CLI::Validator& oneCharacter()
{
    static const CLI::Validator v(
        [](const std::string& text) { return text.size() == 1 ? std::string() : std::string("one character"); },
        "CHAR");
    return v;
}

const CLI::Validator& exportFile()
{
    static const CLI::Validator v(
        [](const std::string& text) -> std::string {
            const std::size_t dot = text.rfind('.');
            std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
            for (char& c : extension)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            if (extension.find("CSV") == std::string::npos && extension.find("DAT") == std::string::npos &&
                extension.find("MME") == std::string::npos)
                return "the extension picks the format: .CSV, .DAT or .MME: " + text;
            std::error_code ec;
            const std::filesystem::path folder = std::filesystem::path(text).parent_path();
            if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
                return "no folder " + folder.string() + " for " + text;
            return {};
        },
        "FILE");
    return v;
}

char windowTestObject(DeviceType type, const std::filesystem::path& configFolder)
{
    std::vector<char> objects;
    if (std::FILE* f = std::fopen((configFolder / "isotestobject.txt").string().c_str(), "rb")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (line[0] != '\r' && line[0] != '\n' && line[0] != '\0')
                objects.push_back(line[0]);
        std::fclose(f);
    }
    const std::size_t index = static_cast<std::size_t>(profileOf(type).testObjectEntry);
    return index < objects.size() ? objects[index] : 'D';
}

char windowPosition(DeviceType type)
{
    return static_cast<char>('0' + profileOf(type).positionEntry);
}

int exportDataSet(Operator& op, const Config& config, TestRecord& record, const ExportFlags& flags,
                  const std::string& path, const LocalTime& moment)
{
    const std::optional<ExportChoice> choice = exportChoice(op, config, record, flags);
    if (!choice)
        return -1;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    op.progressOpen("Exporting Data", "Writing the export file - Please Wait");
    ExportWritten written;
    const int result = FileSaveTo(op, config, record, *choice, ec ? path : full.string(), moment, &written);
    op.progressClose();
    if (result != 0) {
        op.message("ERROR", "Export Failed");
        return -1;
    }
    std::fprintf(stderr, "%d samples x %d channels written to %s\n", record.sampleCount, record.columnCount,
                 written.file.c_str());
    if (!written.rawFile.empty())
        std::fprintf(stderr, "raw data written to %s\n", written.rawFile.c_str());
    return 0;
}

}  // namespace torvan::cli
