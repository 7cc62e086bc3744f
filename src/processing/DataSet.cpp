// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DataSet.h"

#include <cmath>
#include <cstdlib>

namespace torvan {

// Keeps the data set's bookkeeping consistent: the geometry that follows the device type, the
// logical shape of the samples, the bounded type name, and the tests for error markers stored
// among the coordinates. Size requests are checked against the limits before anything changes, so
// a refusal leaves the old state. Buffers only grow here, so they may be larger than the current
// shape needs.
const ChannelCode& DataSet::codeAt(int slot) const
{
    // Static, so the reference returned for a bad slot stays valid after the call.
    static const ChannelCode none;
    if (slot < 0 || static_cast<std::size_t>(slot) >= isoCodes.size())
        return none;
    return isoCodes[static_cast<std::size_t>(slot)];
}

void DataSet::applyTypeGeometry(DeviceType type)
{
    const InstrumentProfile& p = profileOf(type);
    deviceType = type;
    ledCount = p.ledCount;
    coordsPerLed = p.coordsPerLed;
    ambientCount = p.ambientCount;
    samplePeriodMs = p.samplePeriodMs;
    resetTypeName();
}

bool DataSet::setShape(int rows, int cols)
{
    if (rows < 0 || cols < 0)
        return false;
    const std::size_t values = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (values > limits::SampleValues)
        return false;
    // Old values are neither cleared nor rearranged for the new column count; take the extent from
    // sampleCount and columnCount, not samples.size().
    if (samples.size() < values)
        samples.resize(values);
    sampleCount = rows;
    columnCount = cols;
    return true;
}

bool DataSet::reserveRawWords(std::size_t count)
{
    if (count > limits::RawWords)
        return false;
    if (rawWords.size() < count)
        rawWords.resize(count);
    return true;
}

void DataSet::resetTypeName() { typeName_ = std::string(typeDisplayName(static_cast<int>(deviceType))); }

void DataSet::appendTypeNameSuffix(std::string_view suffix)
{
    typeName_.append(suffix);
    // A name that would pass 49 characters is cut, not refused.
    if (typeName_.size() > limits::TypeNameLength - 1)
        typeName_.resize(limits::TypeNameLength - 1);
}

std::string capacityMessage(std::string_view what, std::size_t wanted, std::size_t limit)
{
    std::string text(what);
    text += ": ";
    text += std::to_string(wanted);
    text += " is more than the program can hold (limit ";
    text += std::to_string(limit);
    text += ")";
    return text;
}

std::string cutText(std::string_view text, std::size_t maxLength)
{
    return std::string(text.substr(0, std::min(text.size(), maxLength)));
}

bool truncatedCoordsEqual(const float* coords, int coordsPerLed)
{
    // Truncation toward zero of a float far outside int range is undefined; such a
    // value is a position, not a marker.
    auto truncated = [](float v, long& out) {
        // Written as a negation so that NaN fails too.
        if (!(std::fabs(v) < 1.0e9f))
            return false;
        out = std::labs(static_cast<long>(v));
        return true;
    };
    long first = 0;
    if (!truncated(coords[0], first) || first >= 10)
        return false;
    // Signs are dropped: 3.7, -3.2 and 3.0 all become 3 and match, while 3.7 and 4.0 do not.
    for (int c = 1; c < coordsPerLed; ++c) {
        long v = 0;
        if (!truncated(coords[c], v) || v != first)
            return false;
    }
    return true;
}

bool isPolarMarker(float x, float y)
{
    return x >= -0.000001f && x <= 3.00001f && x == y;
}

}  // namespace torvan
