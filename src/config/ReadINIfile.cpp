// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ReadINIfile.h"

#include <ini.h>

#include "common/FileKind.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>
#include <string>
#include <utility>

namespace torvan {

namespace {

// A whole value as a number (a leading '+' allowed); false, `out` untouched, when it is not one.
template <class T>
bool parseNumber(const std::string& text, T& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    T value{};
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        return false;
    out = value;
    return true;
}

// The whole file parsed into memory; sections and keys match exactly as written.
class IniFile {
public:
    bool read(const std::filesystem::path& path)
    {
        // A device such as /dev/zero would be parsed for ever.
        if (!isRegularFile(path))
            return false;
        std::FILE* f = std::fopen(path.string().c_str(), "rb");
        if (!f)
            return false;
        configureParser();
        const int rc = ini_parse_file(f, &IniFile::handler, this);
        std::fclose(f);
        // A line inih cannot parse is skipped like the platform reader skips it;
        // only an unreadable file is a failure.
        return rc >= 0;
    }

    // 1 found, 0 not found; the value is cut to bufferSize - 1 characters.
    int getString(const std::string& section, const std::string& key, std::size_t bufferSize,
                  std::string& out) const
    {
        const std::string* v = find(section, key);
        if (!v)
            return 0;
        out = v->substr(0, bufferSize > 0 ? bufferSize - 1 : 0);
        return 1;
    }

    // 1 found and an integer, 0 absent or not an integer.
    int getInt(const std::string& section, const std::string& key, int& out) const
    {
        const std::string* v = find(section, key);
        return v && parseNumber(*v, out) ? 1 : 0;
    }

    // Every key of a section with its value, in key order (none when the section is absent).
    const std::map<std::string, std::string>& section(const std::string& name) const
    {
        static const std::map<std::string, std::string> none;
        const auto s = sections_.find(name);
        return s == sections_.end() ? none : s->second;
    }

private:
    static void configureParser()
    {
        // Long values (folders of up to 254 characters) must arrive whole, and a
        // ';' inside a value is part of it.
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = 4096;
        ini_allow_inline_comments = false;
        ini_allow_multiline = false;
        ini_stop_on_first_error = false;
    }

    static int handler(void* user, const char* section, const char* name, const char* value)
    {
        auto* self = static_cast<IniFile*>(user);
        auto& keys = self->sections_[section];
        keys.emplace(name, value);  // the first occurrence of a key wins
        return 1;
    }

    const std::string* find(const std::string& section, const std::string& key) const
    {
        const auto s = sections_.find(section);
        if (s == sections_.end())
            return nullptr;
        const auto k = s->second.find(key);
        return k == s->second.end() ? nullptr : &k->second;
    }

    std::map<std::string, std::map<std::string, std::string>> sections_;
};

const char* const WsidKeys[18] = {
    "Shoulder Rib Rear LED",   "Shoulder Rib Middle LED",  "Shoulder Rib Front LED",
    "Thorax 1 Rib Rear LED",   "Thorax 1 Rib Middle LED",  "Thorax 1 Rib Front LED",
    "Thorax 2 Rib Rear LED",   "Thorax 2 Rib Middle LED",  "Thorax 2 Rib Front LED",
    "Thorax 3 Rib Rear LED",   "Thorax 3 Rib Middle LED",  "Thorax 3 Rib Front LED",
    "Abdomen 1 Rib Rear LED",  "Abdomen 1 Rib Middle LED", "Abdomen 1 Rib Front LED",
    "Abdomen 2 Rib Rear LED",  "Abdomen 2 Rib Middle LED", "Abdomen 2 Rib Front LED",
};

const char* const H3Keys[12] = {
    "Rib 1 Left",  "Rib 2 Left",  "Rib 3 Left",  "Rib 4 Left",  "Rib 5 Left",  "Rib 6 Left",
    "Rib 1 Right", "Rib 2 Right", "Rib 3 Right", "Rib 4 Right", "Rib 5 Right", "Rib 6 Right",
};

// Reads the keys in file order; on the first failure remembers which one.
class KeyReader {
public:
    explicit KeyReader(const IniFile& ini) : ini_(ini) {}

    void string(const char* section, const std::string& key, std::size_t buffer, std::string& out)
    {
        if (failed_)
            return;
        if (ini_.getString(section, key, buffer, out) < 1)
            fail(section, key);
    }

    void integer(const char* section, const std::string& key, int& out)
    {
        if (failed_)
            return;
        if (ini_.getInt(section, key, out) < 1)
            fail(section, key);
    }

    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }

private:
    void fail(const char* section, const std::string& key)
    {
        failed_ = true;
        message_ = std::string("Error in section = ") + section + ", variable = " + key;
    }

    const IniFile& ini_;
    bool failed_ = false;
    std::string message_;
};

void readAllKeys(KeyReader& r, Config& c)
{
    for (int i = 0; i < 18; ++i)
        r.string("WorldSIDleft", WsidKeys[i], Config::CodeBuffer, c.wsidLeftCodes[i]);
    for (int i = 0; i < 18; ++i)
        r.string("WorldSIDright", WsidKeys[i], Config::CodeBuffer, c.wsidRightCodes[i]);
    r.integer("IRTracc_MME_Names", "use_MME_IRT_Channel_Names", c.useMmeIrtChannelNames);
    for (int i = 0; i < 12; ++i)
        r.string("HybridIII", H3Keys[i], Config::CodeBuffer, c.h3Codes[i]);
    r.integer("ALTCSV", "USE ALT CSV", c.useAltCsv);
    for (int i = 0; i < 10; ++i)
        r.string("ALTCSV", "ISO POSN " + std::to_string(i), Config::CodeBuffer, c.altIsoPosn[i]);
    for (int i = 0; i < 12; ++i)
        r.string("ALTCSV", std::string("alt H3") + H3Keys[i], Config::NameBuffer, c.altH3Names[i]);
    for (int i = 0; i < 18; ++i)
        r.string("ALTCSV", std::string("alt WS ") + WsidKeys[i], Config::NameBuffer, c.altWsNames[i]);
    r.integer("webwidget", "widgetType", c.widgetType);
    r.integer("connect_tab_controls", "Buffer Type", c.bufferType);
    r.integer("connect_tab_controls", "Data After Trigger", c.dataAfterTrigger);
    r.integer("connect_tab_controls", "Download Start Time", c.downloadStartTime);
    r.integer("connect_tab_controls", "Download Stop Time", c.downloadStopTime);
    r.integer("ExportDefault", "Default Export Format", c.defaultExportFormat);
    r.integer("ExportDefault", "Default Relative_Absolute", c.defaultRelativeAbsolute);
    r.string("ExportDefault", "Default Storage location", Config::FolderBuffer, c.defaultStorageLocation);
    r.string("ReadFilesDefault", "Default file Read Location", Config::FolderBuffer, c.defaultReadLocation);
}

// The optional limits of the test summary: a number, or nothing for "no such
// limit". A value that is not a number is passed over, so its default holds.
void readSummaryLimits(const IniFile& ini, Config& config)
{
    config.summaryLimitValues.clear();
    for (const auto& [key, text] : ini.section(SummaryLimitsSection)) {
        double value = 0.0;
        if (text.empty())
            config.summaryLimitValues[key] = std::nullopt;
        else if (parseNumber(text, value) && std::isfinite(value))
            config.summaryLimitValues[key] = value;
    }
}

// Keys added after the file's layout was fixed: a missing one keeps its default
// silently, so that older configuration files still start the program.
void readOptionalKeys(const IniFile& ini, Config& c)
{
    c.calibrationFolder.clear();
    ini.getString("CalibrationFiles", "Calibration File Location", Config::FolderBuffer, c.calibrationFolder);
    readSummaryLimits(ini, c);
}

template <std::size_t N>
void padShortCodes(std::array<std::string, N>& codes, Operator& op, std::string_view text)
{
    for (auto& code : codes) {
        if (code.size() < Config::CodeLength) {
            op.message("Error in Torvan INI file", text);
            code.append(Config::CodeLength - code.size(), '-');
        }
    }
}

template <std::size_t N>
void commasToUnderscores(std::array<std::string, N>& texts)
{
    for (auto& t : texts)
        for (char& ch : t)
            if (ch == ',')
                ch = '_';
}

void readNicChoice(Config& config, Operator& op, const std::filesystem::path& folder)
{
    IniFile nic;
    if (!nic.read(folder / "MultipleNICs.ini")) {
        config.nicToUse = "Default";
        return;
    }
    std::string value;
    if (nic.getString("MultipleNICs", "NIC To Use", Config::NicBuffer, value) < 1) {
        config.nicToUse = "Default";
        op.message("Error Reading Initialization File",
                   "Error reading initialization file for Multiple Network Adaptors\r"
                   "Check MultipleNICs.ini in Torvan program directory \r"
                   "Using windows Default netwrk Adaptor\r"
                   "If Default network adaptor doesn't work with Torvan run Find Torvans to fix the file");
        return;
    }
    config.nicToUse = value;
}

// The folder the file was looked for in, as the operator would find it.
std::string searchedFolder(const std::filesystem::path& mainFile)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(mainFile, ec);
    return (ec ? mainFile : full).lexically_normal().parent_path().string();
}

std::string shownName(const std::filesystem::path& mainFile)
{
    const std::string name = mainFile.filename().string();
    return name == "Torvan_6_0.ini" ? "Torvan_6_0.INI" : name;
}

}  // namespace

int ReadINIfileAt(Config& config, Operator& op, const std::filesystem::path& mainFile)
{
    for (auto* table : {&config.wsidLeftCodes, &config.wsidRightCodes})
        for (auto& s : *table)
            s.clear();
    for (auto& s : config.h3Codes)
        s.clear();
    for (auto& s : config.altIsoPosn)
        s.clear();
    for (auto& s : config.altH3Names)
        s.clear();
    for (auto& s : config.altWsNames)
        s.clear();

    IniFile ini;
    if (!ini.read(mainFile)) {
        op.message("Error Reading Initialization File",
                   "Error reading initialization file,\r Check " + shownName(mainFile) + " in " +
                       searchedFolder(mainFile) + " \r Aborting");
        return -1;
    }

    KeyReader reader(ini);
    readAllKeys(reader, config);
    if (reader.failed()) {
        op.message("Error Reading Initialization File",
                   "Error reading initialization file\rCheck Torvan_6_0.ini in Torvan program directory \r" +
                       reader.message() +
                       "\r\r Check for blank or bad entries in the initialization file\r\r"
                       "There is also a backup copy of the ini file in the Torvan program directory called "
                       "Torvan_6_0 - Copy.ini \r"
                       "Rename the backup copy to Torvan_6_0.ini to replace the corrupted one. Make another copy "
                       "first\r"
                       "Aborting");
        return -1;
    }

    readOptionalKeys(ini, config);

    padShortCodes(config.wsidLeftCodes, op,
                  "WorldSID ISO Code left side name too short,  \n Check the INI file and fix it now");
    padShortCodes(config.wsidRightCodes, op,
                  "WorldSID ISO Code right side name too short,  \n Check the INI file and fix it now");
    padShortCodes(config.h3Codes, op, "Hybrid III ISO Code name too short, \n Check the INI file and fix it now");

    // The alternate names are used whenever the setting is not 0; a comma in one
    // would split its column in the CSV header.
    if (config.useAltCsv != 0) {
        commasToUnderscores(config.altIsoPosn);
        commasToUnderscores(config.altH3Names);
        commasToUnderscores(config.altWsNames);
    }

    const std::filesystem::path folder = mainFile.has_parent_path() ? mainFile.parent_path() : ".";
    readNicChoice(config, op, folder);
    return 0;
}

int ReadINIfile(Config& config, Operator& op, const std::filesystem::path& folder)
{
    return ReadINIfileAt(config, op, folder / "Torvan_6_0.ini");
}

}  // namespace torvan
