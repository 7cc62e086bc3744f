// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/TestObjects.h"

#include <fstream>
#include <iterator>

namespace torvan::session {

namespace {
// Reads and extends the operator's list of test objects, holds the fixed list of positions, and
// picks the one-character codes a fresh set-up starts with. The file is read anew on each call of
// readTestObjects, so an added object appears in the list after the next read. The defaults come
// from the entry numbers in the InstrumentProfile, turned into codes by entryCode.
constexpr std::string_view Positions[] = {
    "0 - Other",        "1 - Front Left",     "2 - Front Middle",  "3 - Front Right",    "4 - 2nd Row Left",
    "5 - 2nd Row Middle", "6 - 2nd Row Right", "7 - 3rd Row Left", "8 - 3rd Row Middle", "9 - 3rd Row Right"};
}  // namespace

std::vector<std::string> readTestObjects(const std::filesystem::path& file)
{
    std::vector<std::string> objects;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return objects;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    while (pos < content.size()) {
        // CR LF counts as two line ends; the empty line between them falls under the minimum
        // length and is dropped.
        std::size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = content.size();
        // A long line is listed cut; its remainder is not a line of its own.
        std::string line = content.substr(pos, std::min(end - pos, TestObjectLineLength));
        if (line.size() >= TestObjectMinLength)
            objects.push_back(std::move(line));
        // Continues from the uncut end of the line: with 60 characters, 48 are kept and the other
        // 12 skipped.
        pos = end + 1;
    }
    return objects;
}

bool addTestObject(const std::filesystem::path& file, const std::string& text)
{
    if (text.size() < TestObjectMinLength)
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out)
        out << '\n' << text;
    return true;
}

std::span<const std::string_view> isoPositions() { return Positions; }

int testObjectEntryFor(const InstrumentProfile& profile, std::size_t entries, int current)
{
    const int own = profile.testObjectEntry;
    // An entry number that is negative or past the end of the list leaves the current selection.
    return own >= 0 && static_cast<std::size_t>(own) < entries ? own : current;
}

char entryCode(std::string_view entry) { return entry.empty() || entry[0] == '\0' ? ' ' : entry[0]; }

char defaultTestObject(const InstrumentProfile& profile, const std::vector<std::string>& objects)
{
    // With an empty list the result is -1, which gives a blank and avoids indexing the list.
    const int entry = testObjectEntryFor(profile, objects.size(), objects.empty() ? -1 : 0);
    return entry < 0 ? ' ' : entryCode(objects[static_cast<std::size_t>(entry)]);
}

char defaultPosition(const InstrumentProfile& profile)
{
    // The entry is used as an index unchecked, so positionEntry must lie between 0 and 9.
    return entryCode(Positions[static_cast<std::size_t>(positionEntryFor(profile))]);
}

}  // namespace torvan::session
