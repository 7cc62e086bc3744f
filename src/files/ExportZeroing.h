// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which columns an export zeroes, shared by the export driver, the DIAdem
// writer and the DIAdem reader so that all three agree on every record layout.
//
// Columns are taken in groups of coordsPerLed from column 1 (the X, Y (, Z) of
// one LED, or coordsPerLed ambient or derived columns). A group's kind is read
// from the code of its second column, code slot g. A relative export zeroes
// every group whose code lacks "SENS": the LED coordinates and, in a WorldSID
// record, all derived channels (IR-TRACC style and length change); ambient
// groups never. For records without derived channels these are exactly the
// columns 1 .. columnCount - ambientCount - 1.
//
// DIAdem: the driver stores the error markers of a zeroed group plus the
// column's offset, and the header's 240 line carries -offset for exactly these
// columns, so markers come out unchanged and positions relative. The reader
// therefore restores markers (value - offset within 0.001 of 1 .. 9) in the
// groups this rule selects, and in no others.

#include <string_view>

#include "processing/TestRecord.h"

namespace torvan {

inline bool codeIsAmbient(std::string_view code) { return code.find("SENS") != std::string_view::npos; }
inline bool codeIsLengthChange(std::string_view code) { return code.find("DSL") != std::string_view::npos; }

// First column of the group that holds `column` (column >= 1).
inline int exportGroupOf(int column, int coordsPerLed)
{
    return coordsPerLed > 0 ? 1 + ((column - 1) / coordsPerLed) * coordsPerLed : column;
}

// Code slot `slot` (empty outside the table).
inline std::string_view codeSlot(const TestRecord& record, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= record.isoCodes.size())
        return {};
    return record.isoCodes[static_cast<std::size_t>(slot)];
}

// The code that decides the kind of the group starting at `group`.
inline std::string_view exportGroupCode(const TestRecord& record, int group) { return codeSlot(record, group); }

// The group starting at `group` is zeroed by a relative export.
inline bool exportZeroesGroup(const TestRecord& record, int group)
{
    return group >= 1 && !codeIsAmbient(exportGroupCode(record, group));
}

inline bool exportZeroesColumn(const TestRecord& record, int column)
{
    return column >= 1 && column < record.columnCount &&
           exportZeroesGroup(record, exportGroupOf(column, record.coordsPerLed));
}

// An export with the Export page's relative flag zeroes at all: only data that
// are not relative already.
inline bool exportIsZeroing(const TestRecord& record, int relative)
{
    return relative > 0 && record.isRelative == 0;
}

}  // namespace torvan
