// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedColumns.h"

#include <algorithm>
#include <cstring>

namespace torvan {

bool widenRows(TestRecord& record, int extra)
{
    if (extra < 0 || record.columnCount < 0 || record.sampleCount < 0)
        return false;
    const int oldColumns = record.columnCount;
    const int newColumns = oldColumns + extra;
    const std::size_t rows = static_cast<std::size_t>(record.sampleCount);
    if (rows * static_cast<std::size_t>(newColumns) > limits::SampleValues ||
        static_cast<std::size_t>(newColumns) > limits::IsoCodeSlots)
        return false;
    if (record.samples.size() < rows * newColumns)
        record.samples.resize(rows * newColumns);
    // From the last row back, each row moves to a later place (or stays), so it can
    // be widened in place without a second copy of the record.
    float* s = record.samples.data();
    for (std::size_t i = rows; i-- > 0;) {
        float* to = s + i * newColumns;
        std::memmove(to, s + i * oldColumns, sizeof(float) * oldColumns);
        std::fill(to + oldColumns, to + newColumns, 0.0f);
    }
    record.columnCount = newColumns;
    return true;
}

std::string widenCapacityMessage(const TestRecord& record, int extra)
{
    const std::size_t columns = static_cast<std::size_t>(record.columnCount + extra);
    if (columns > limits::IsoCodeSlots)
        return capacityMessage("Channels", columns, limits::IsoCodeSlots);
    return capacityMessage("Sample values", static_cast<std::size_t>(record.sampleCount) * columns,
                           limits::SampleValues);
}

void setCodeChar(std::string& code, std::size_t index, char c)
{
    if (code.size() < limits::IsoCodeLength)
        code.resize(limits::IsoCodeLength, ' ');
    if (index < code.size())
        code[index] = c;
}

}  // namespace torvan
