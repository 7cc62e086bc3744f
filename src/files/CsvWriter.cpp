// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/CsvWriter.h"

#include "files/NumberFormat.h"
#include "files/OutputFile.h"
#include "processing/FilterClass.h"

namespace torvan {

namespace {

// The 15th character of a name replaced: the axis letter when prefix and LED
// name are 14 characters together. A shorter name has its last character (its
// axis letter) replaced instead of writing past its end.
std::string withCharacter15(std::string name, char c)
{
    // Index 14 is the 15th character. With c = 'L', a 15-character name ending in X ends in L, and
    // a 10-character name has its tenth replaced; an empty name comes back unchanged.
    if (name.size() >= 15)
        name[14] = c;
    else if (!name.empty())
        name.back() = c;
    return name;
}

std::string_view cutSerialNumber(std::string_view serial)
{
    // Without a CR or comma find_first_of returns npos, the largest value, and min then picks the
    // full length. "AB12,7" becomes "AB12".
    return serial.substr(0, std::min(serial.size(), serial.find_first_of("\r,")));
}

}  // namespace

std::string csvClassText(char letter)
{
    // The text continues the cell that holds the filter letter. Each variant ends in the same four
    // commas, so the layout name after it lands in the same column.
    if (const std::optional<int> cfc = filterClassOf(letter))
        return " - class " + std::to_string(*cfc) + ",,,,";
    return letter == UnfilteredLetter ? " - no filter,,,," : ",,,,";
}

std::optional<std::vector<std::string>> alternateCsvNames(const DataSet& record, const Config& config)
{
    // The digit picks the name prefix, so '3' takes altIsoPosn[3]. The range check keeps the
    // subtraction from producing an index outside 0 to 9.
    const char position = record.codeAt(1).position();
    if (position < '0' || position > '9')
        return std::nullopt;
    const std::string& prefix = config.altIsoPosn[static_cast<std::size_t>(position - '0')];
    const InstrumentProfile& profile = record.profile();
    std::vector<std::string> names;
    // The axis runs fastest: all axes of the first LED, then those of the next. The index
    // arithmetic of the WorldSid case relies on this order.
    auto ledNames = [&](const auto& leds, std::string_view axes) {
        for (const std::string& led : leds)
            for (char axis : axes)
                names.push_back(prefix + led + axis);
    };
    auto ambientNames = [&] {
        for (const AmbientChannel& a : profile.ambient)
            names.push_back(prefix + std::string(a.alternateName));
    };
    switch (profile.alternateNames) {
    case AlternateNames::Hybrid:
        ledNames(config.altH3Names, "XY");
        ambientNames();
        break;
    case AlternateNames::WorldSid:
        ledNames(config.altWsNames, "XYZ");
        ambientNames();
        // Names are numbered from 1: the middle LED's Y of rib r is name 5 + 9r.
        for (char letter : {'U', 'C'})
            for (int rib = 0; rib < 6; ++rib)
                names.push_back(withCharacter15(names[static_cast<std::size_t>(4 + 9 * rib)], letter));
        // With three names per LED, 3 * led is the LED's X name: 0 for the first, 51 for the
        // eighteenth. withCharacter15 works on its own copy, so the list may grow while one of its
        // elements is the source.
        for (int led = 0; led < 18; ++led)
            names.push_back(withCharacter15(names[static_cast<std::size_t>(3 * led)], 'L'));
        break;
    case AlternateNames::None:
        return std::nullopt;
    }
    // Column 0 is the time and needs no name. The test for more than one column keeps a count of 0
    // from wrapping to a huge unsigned number.
    const std::size_t dataColumns = record.columnCount > 1 ? static_cast<std::size_t>(record.columnCount - 1) : 0;
    // Too few names reject the alternate layout as a whole, and surplus ones are cut off below. A
    // returned list thus has exactly one name per data column, which lets FileSave_NATIVE index it
    // unchecked.
    if (names.size() < dataColumns)
        return std::nullopt;
    names.resize(dataColumns);
    return names;
}

int FileSave_NATIVE(const DataSet& record, const ExportRows& rows, const Config& config, const std::string& path,
                    FileBatch* batch)
{
    // Stays empty both when the alternate layout is switched off and when the record has no such
    // names; either way the standard layout is written.
    std::optional<std::vector<std::string>> altNames;
    if (config.useAltCsv != 0)
        altNames = alternateCsvNames(record, config);
    const int relative = rows.relative;

    OutputFile file(path, batch);
    if (!file.isOpen())
        return -1;

    const char filterLetterOfCodes = rows.code(record, 1).filterLetter();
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
    // A CR inside the serial number would end the header line early, and a comma would shift the
    // cells after it.
    file.put(cutSerialNumber(record.serialNumber));
    file.put(",,,,,,ISO Test Object code=");
    file.put(rows.code(record, 1).testObject());
    file.put(",,,,Trigger:");
    file.put(std::to_string(record.triggerMode));
    file.put('\r');

    file.put("ATD: ");
    file.put(record.testComment);
    file.put(",,,,,,Test Date:");
    file.put(record.testDate);
    file.put(",,,,,,ISO Position code=");
    file.put(rows.code(record, 1).position());
    file.put('\r');

    file.put("Time(ms),");
    // Column j takes name or code slot j - 1, so the first data column uses slot 0. No comma
    // follows the last name, whereas the sample lines below end with one.
    for (int j = 1; j < record.columnCount; ++j) {
        file.put(altNames ? std::string_view((*altNames)[static_cast<std::size_t>(j - 1)])
                          : std::string_view(rows.code(record, j - 1).text()));
        if (j + 1 < record.columnCount)
            file.put(',');
    }
    file.put('\r');

    // The values lie row after row, columnCount floats per sample with the time first. With 10
    // columns, sample 2 starts at float 20.
    const std::size_t columns = static_cast<std::size_t>(record.columnCount);
    const float* values = rows.values;
    for (int i = 0; i < record.sampleCount; ++i) {
        const float* row = values + static_cast<std::size_t>(i) * columns;
        // Room for the longest possible line: each number at up to MaxChars plus its comma, and
        // one CR. The loop writes through the raw pointer without further checks, so this size
        // must grow with anything added to the line. advance() then tells the file how far the
        // line really got.
        char* out = file.room(columns * (numfmt::MaxChars + 1) + 1);
        for (std::size_t c = 0; c < columns; ++c) {
            out = numfmt::appendFixed2(out, row[c]);
            *out++ = ',';
        }
        *out++ = '\r';
        file.advance(out);
    }
    // The put calls return nothing that is looked at here, so success rests on the result of
    // close().
    return file.close() ? 0 : -1;
}

}  // namespace torvan
