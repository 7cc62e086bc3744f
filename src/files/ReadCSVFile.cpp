// SPDX-License-Identifier: GPL-3.0-or-later
// CSV reader: both layouts of the CSV export, header lines and the value rows.
#include <algorithm>
#include <string>

#include "files/GetFileData.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"

namespace torvan {
namespace files {

namespace {

// The character after `key` when the line holds it, else after the line's first '='.
char codeCharacter(std::string_view line, std::string_view key)
{
    std::size_t at = line.find(key);
    if (at != std::string_view::npos) {
        at += key.size();
    } else {
        at = line.find('=');
        if (at == std::string_view::npos)
            return '1';
        ++at;
    }
    if (at >= line.size() || line[at] == '\r' || line[at] == '\n')
        return '1';
    return line[at];
}

std::string directionFromCsv(std::string_view line)
{
    if (contains(line, "Left Side"))
        return "Left Side";
    if (contains(line, "Right Side"))
        return "Right Side";
    if (contains(line, "Center in the X"))
        return "Center in the X direction";
    // The label the screen set-up gives instruments without sides, as the export
    // writes it: read back as written, so that a second export is the same.
    if (contains(line, "CENTER in X Dir"))
        return "CENTER in X Dir";
    return "unknown";
}

// Characters 1-4, 6-7 and 9-10 of a 10-character location fragment ("RIBS 04 LE").
std::string compactFragment(const std::string& fragment)
{
    std::string f = fragment;
    if (f.size() < 10)
        f.resize(10, '-');
    return f.substr(0, 4) + f.substr(5, 2) + f.substr(8, 2);
}

// Codes of the alternate layout, which names its columns with configured texts:
// the LED codes as the screen set-up composes them, with the dummy letters of
// the type, and for a WorldSID the derived channels' codes after their LEDs.
void rebuildAlternateCodes(DataSet& r, const Config& config, char testObject, char position)
{
    const std::string prefix{testObject, position};
    const char filter = r.filterCode;
    const InstrumentProfile& profile = r.profile();
    auto& codes = r.isoCodes;
    const bool hybrid = profile.alternateNames == AlternateNames::Hybrid;
    const bool left = !r.directionLabel.empty() && r.directionLabel[0] == 'L';
    const auto& fragments = hybrid ? std::span<const std::string>(config.h3Codes)
                                   : std::span<const std::string>(left ? config.wsidLeftCodes : config.wsidRightCodes);
    static constexpr char axes[3] = {'X', 'Y', 'Z'};
    const int per = profile.coordsPerLed;
    const int ledSlots = profile.ledCount * per;
    for (int slot = 0; slot < ledSlots; ++slot)
        codes[slot] = prefix + compactFragment(fragments[static_cast<std::size_t>(slot / per)]) +
                      std::string(profile.dummyLetters) + "DS" + axes[slot % per] + filter;
    for (std::size_t a = 0; a < profile.ambient.size(); ++a)
        codes[ledSlots + a] = ChannelCode::ambient(prefix, profile.ambient[a].fine1, profile.ambient[a].fine2);
    if (!profile.derivedChannels)
        return;
    static constexpr int middleY[6] = {4, 13, 22, 31, 40, 49};
    for (int rib = 0; rib < 6; ++rib) {
        codes[60 + rib] = codes[middleY[rib]].withDirection('U');
        codes[66 + rib] = codes[middleY[rib]].withDirection('C');
    }
    if (r.columnCount == columns::WithLengthChange)
        for (int led = 0; led < 18; ++led)
            codes[72 + led] = codes[3 * led].withDirection('L');
}

// Line 4 of the standard layout: "Time(ms)," then one code per data column.
int readCodeLine(std::FILE* file, DataSet& r, Operator& op)
{
    // Slots the line does not fill must not keep the codes of the data set before.
    for (auto& code : r.isoCodes)
        code.clear();
    std::string field;
    int index = -1;  // the time column's name comes first and is dropped
    bool tooMany = false;
    auto endField = [&]() {
        if (index >= 0) {
            if (index < static_cast<int>(limits::IsoCodeSlots))
                r.isoCodes[index] = ChannelCode(field.substr(0, std::min(field.size(), MaxCodeLength)));
            else
                tooMany = true;
        }
        ++index;
        field.clear();
    };
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF || c == '\r' || c == '\n') {
            endField();
            if (c == '\r') {
                const int n = std::getc(file);
                if (n != '\n' && n != EOF)
                    std::ungetc(n, file);
            }
            break;
        }
        if (c == ',')
            endField();
        else
            field.push_back(static_cast<char>(c));
    }
    if (tooMany) {
        refuseOverCapacity(op, "Channel codes in the file", static_cast<std::size_t>(index), limits::IsoCodeSlots);
        return -1;
    }
    return 0;
}

}  // namespace

// Reads `columns` values per row with the "%f," rule into fresh.samples; sets
// sampleCount to the complete rows. -1 (after its popup) when more rows follow than
// the record holds.
int readValueRows(std::FILE* file, DataSet& r, Operator& op)
{
    const int cols = r.columnCount;
    const std::size_t capacityRows = maxRowsFor(cols);
    // Every value takes at least two bytes (a digit and a separator).
    const std::uint64_t byBytes = bytesLeft(file) / (2u * static_cast<unsigned>(cols)) + 1;
    const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(capacityRows, byBytes));
    if (!r.setShape(static_cast<int>(rows), cols))
        return -1;
    NumberScanner scan(file);
    float* out = r.samples.data();
    std::size_t complete = 0;
    for (; complete < rows; ++complete) {
        float* row = out + complete * cols;
        int j = 0;
        while (j < cols && scan.nextFloat(row[j]))
            ++j;
        if (j < cols)
            break;
    }
    if (complete == rows && rows == capacityRows) {
        std::vector<float> extra(static_cast<std::size_t>(cols));
        int j = 0;
        while (j < cols && scan.nextFloat(extra[j]))
            ++j;
        if (j == cols) {
            refuseOverCapacity(op, "Samples in the file", capacityRows + 1, capacityRows);
            return -1;
        }
    }
    r.sampleCount = static_cast<int>(complete);
    return 0;
}

int readCsvInto(DataSet& r, const Config& config, Operator& op)
{
    if (r.filePath.size() < 4)
        return -1;
    InFile in(r.filePath);
    if (!in) {
        refuseUnopened(op, "The file", r.filePath);
        return -1;
    }
    std::FILE* f = in.get();

    std::string line;
    readTextLine(line, f, CsvHeaderBuffer);
    if (GetTNtype(r, line, op) != 0)
        return -1;
    r.isRelative = contains(line, "Relative") ? 1 : 0;
    {
        const std::size_t at = line.find("ISO Filter code");
        r.filterCode = (at != std::string::npos && at + 16 < line.size()) ? line[at + 16] : 'x';
    }
    const bool alternate = contains(line, "Alternate CSV Format");

    readTextLine(line, f, CsvHeaderBuffer);
    r.directionLabel = directionFromCsv(line);
    {
        const std::size_t at = line.find("Number:");
        r.serialNumber = at == std::string::npos
                             ? std::string("unknown")
                             : cutText(leadingDigits(std::string_view(line).substr(at + 7)), limits::SerialNumberLength);
    }
    const char testObject = codeCharacter(line, "ISO Test Object code=");
    r.triggerMode = triggerModeIn(line);

    readTextLine(line, f, CsvHeaderBuffer);
    {
        const std::string_view text = withoutLineEnd(line);
        std::string_view rest;
        std::size_t commentEnd = 0;
        if (textAfter(text, ':', rest)) {
            const std::size_t run = rest.find(",,,,,");
            const std::string_view comment = rest.substr(0, run);
            r.testComment = cutText(comment, 80);
            commentEnd = static_cast<std::size_t>(rest.data() - text.data()) + comment.size();
        } else {
            r.testComment.clear();
        }
        // The date item follows the comment; a "Date:" inside the comment is not it.
        const std::size_t at = text.find("Date:", commentEnd);
        if (at == std::string_view::npos) {
            r.testDate = "unknown";
        } else {
            const std::string_view date = text.substr(at + 5);
            r.testDate = cutText(date.substr(0, date.find(",,,,,")), 29);
        }
    }
    const char position = codeCharacter(line, "ISO Position code=");

    const bool rebuilds = alternate && r.profile().alternateNames != AlternateNames::None;
    if (rebuilds) {
        readTextLine(line, f, CsvHeaderBuffer);
        rebuildAlternateCodes(r, config, testObject, position);
    } else if (readCodeLine(f, r, op) != 0) {
        return -1;
    }

    if (readValueRows(f, r, op) != 0)
        return -1;
    r.startTimeMs = r.sampleCount > 0 ? r.samples[0] : 0.0f;
    return 0;
}

}  // namespace files

int ReadCSVFile(DataSet& record, const Config& config, Operator& op)
{
    DataSet next;
    next.filePath = record.filePath;
    if (files::readCsvInto(next, config, op) != 0)
        return -1;
    record = std::move(next);
    return 0;
}

}  // namespace torvan
