// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/CsvWriter.h"

#include "files/ExportZeroing.h"
#include "files/NumberFormat.h"
#include "files/OutputFile.h"

namespace torvan {

namespace {

char codeChar(const TestRecord& record, std::size_t slot, std::size_t index)
{
    const std::string_view code = codeSlot(record, static_cast<int>(slot));
    return index < code.size() ? code[index] : ' ';
}

// The 15th character of a name replaced: the axis letter when prefix and LED
// name are 14 characters together. A shorter name has its last character (its
// axis letter) replaced instead of writing past its end.
std::string withCharacter15(std::string name, char c)
{
    if (name.size() >= 15)
        name[14] = c;
    else if (!name.empty())
        name.back() = c;
    return name;
}

void cutSerialNumber(std::string& serial)
{
    const std::size_t cut = serial.find_first_of("\r,");
    if (cut != std::string::npos)
        serial.resize(cut);
}

}  // namespace

const char* csvClassText(char letter)
{
    switch (letter) {
    case 'A': return " - class 1000,,,,";
    case 'B': return " - class 600,,,,";
    case 'C': return " - class 180,,,,";
    case 'D': return " - class 60,,,,";
    case '0': return " - no filter,,,,";
    default: return ",,,,";
    }
}

std::optional<std::vector<std::string>> alternateCsvNames(const TestRecord& record, const Config& config)
{
    const char position = codeChar(record, 1, 1);
    if (position < '0' || position > '9')
        return std::nullopt;
    const std::string& prefix = config.altIsoPosn[static_cast<std::size_t>(position - '0')];
    std::vector<std::string> names;
    if (record.deviceType == Hybrid5th || record.deviceType == Hybrid50th) {
        for (const std::string& rib : config.altH3Names) {
            names.push_back(prefix + rib + "X");
            names.push_back(prefix + rib + "Y");
        }
        names.push_back(prefix + "_Amb_Left");
        names.push_back(prefix + "_Amb_Right");
    } else if (isWorldSid(record.deviceType)) {
        for (const std::string& led : config.altWsNames) {
            names.push_back(prefix + led + "X");
            names.push_back(prefix + led + "Y");
            names.push_back(prefix + led + "Z");
        }
        for (const char* ambient : {"_Amb_Top_R", "_Amb_Bot_R", "_Amb_Mid_R", "_Amb_Top_B", "_Amb_Bot_B", "_Amb_Mid_B"})
            names.push_back(prefix + ambient);
        // Names are numbered from 1: the middle LED's Y of rib r is name 5 + 9r.
        for (char letter : {'U', 'C'})
            for (int rib = 0; rib < 6; ++rib)
                names.push_back(withCharacter15(names[static_cast<std::size_t>(4 + 9 * rib)], letter));
        for (int led = 0; led < 18; ++led)
            names.push_back(withCharacter15(names[static_cast<std::size_t>(3 * led)], 'L'));
    } else {
        return std::nullopt;
    }
    const std::size_t dataColumns = record.columnCount > 1 ? static_cast<std::size_t>(record.columnCount - 1) : 0;
    if (names.size() < dataColumns)
        return std::nullopt;
    names.resize(dataColumns);
    return names;
}

int FileSave_NATIVE(TestRecord& record, const Config& config, int relative, FileBatch* batch)
{
    std::optional<std::vector<std::string>> altNames;
    if (config.useAltCsv != 0)
        altNames = alternateCsvNames(record, config);
    cutSerialNumber(record.serialNumber);

    OutputFile file(record.filePath, batch);
    if (!file.isOpen())
        return -1;

    const char filterLetterOfCodes = codeChar(record, 1, 15);
    file.put("Torvan Type: ");
    file.put(record.typeName());
    file.put(",,,,,,");
    file.put(relative != 0 ? "Data is Relative,,,,,," : "Data is Absolute,,,,,,");
    file.put("ISO Filter code=");
    file.put(filterLetterOfCodes);
    file.put(csvClassText(filterLetterOfCodes));
    file.put(altNames ? "Alternate CSV Format" : "ISO CSV Format");
    file.put('\r');

    file.put("Torvan Facing Toward Dummy ");
    file.put(record.directionLabel);
    file.put(",,,,,,Serial Number:");
    file.put(record.serialNumber);
    file.put(",,,,,,ISO Test Object code=");
    file.put(codeChar(record, 1, 0));
    file.put(",,,,Trigger:");
    file.put(std::to_string(record.triggerMode));
    file.put('\r');

    file.put("ATD: ");
    file.put(record.testComment);
    file.put(",,,,,,Test Date:");
    file.put(record.testDate);
    file.put(",,,,,,ISO Position code=");
    file.put(codeChar(record, 1, 1));
    file.put('\r');

    file.put("Time(ms),");
    for (int j = 1; j < record.columnCount; ++j) {
        file.put(altNames ? std::string_view((*altNames)[static_cast<std::size_t>(j - 1)])
                          : codeSlot(record, j - 1));
        if (j + 1 < record.columnCount)
            file.put(',');
    }
    file.put('\r');

    const std::size_t columns = static_cast<std::size_t>(record.columnCount);
    const float* values = record.exportSamples.data();
    for (int i = 0; i < record.sampleCount; ++i) {
        const float* row = values + static_cast<std::size_t>(i) * columns;
        char* out = file.room(columns * (numfmt::MaxChars + 1) + 1);
        for (std::size_t c = 0; c < columns; ++c) {
            out = numfmt::appendFixed2(out, row[c]);
            *out++ = ',';
        }
        *out++ = '\r';
        file.advance(out);
    }
    return file.close() ? 0 : -1;
}

}  // namespace torvan
