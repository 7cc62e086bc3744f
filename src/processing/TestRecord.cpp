// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/TestRecord.h"

#include <cmath>
#include <cstdlib>

namespace torvan {

// Manages the in-memory data set's storage, its layout and its display names. The sizing calls
// grow a buffer but never shrink or clear it, so the row and column counts, not the vector sizes,
// tell which samples are valid. holdDataSetLayout stores the current fields as the data set's
// layout; a DataSetScope then exchanges them with the instrument's fields and back, and
// dataSetShown tells which of the two the record's fields describe. The free functions at the end
// format text and recognize error codes stored in place of coordinates.
std::array<std::string, 10> TestRecord::defaultTypeNames()
{
    std::array<std::string, 10> names;
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = std::string(typeDisplayName(static_cast<int>(k)));
    return names;
}

const ChannelCode& TestRecord::codeAt(int slot) const
{
    // Static, so the returned reference stays valid after the call.
    static const ChannelCode none;
    if (slot < 0 || static_cast<std::size_t>(slot) >= isoCodes.size())
        return none;
    return isoCodes[static_cast<std::size_t>(slot)];
}

void TestRecord::applyTypeGeometry(DeviceType type)
{
    const InstrumentProfile& p = profileOf(type);
    deviceType = type;
    ledCount = p.ledCount;
    coordsPerLed = p.coordsPerLed;
    ambientCount = p.ambientCount;
    samplePeriodMs = p.samplePeriodMs;
}

DataSetLayout TestRecord::layout() const
{
    return {deviceType, ledCount, coordsPerLed, ambientCount, samplePeriodMs,
            directionLabel, serialNumber, calDate, triggerMode};
}

void TestRecord::setLayout(const DataSetLayout& l)
{
    deviceType = l.deviceType;
    ledCount = l.ledCount;
    coordsPerLed = l.coordsPerLed;
    ambientCount = l.ambientCount;
    samplePeriodMs = l.samplePeriodMs;
    directionLabel = l.directionLabel;
    serialNumber = l.serialNumber;
    calDate = l.calDate;
    triggerMode = l.triggerMode;
}

void TestRecord::holdDataSetLayout()
{
    dataSet = layout();
    dataSetHeld = true;
    // A scope still open sees this cleared flag in its destructor and then leaves the new fields
    // alone.
    dataSetShown = false;
}

DataSetScope::DataSetScope(TestRecord& record) : record_(record)
{
    // Leaving active_ false makes the destructor do nothing, so in nested scopes only the
    // outermost restores the instrument's fields.
    if (!record.dataSetHeld || record.dataSetShown)
        return;
    instrument_ = record.layout();
    record.setLayout(record.dataSet);
    record.dataSetShown = true;
    active_ = true;
}

DataSetScope::~DataSetScope()
{
    if (!active_ || !record_.dataSetShown)
        return;  // a new data set was swapped in meanwhile: its fields stay
    // Must come before the restore below: this is what keeps changes made during the scope with
    // the data set.
    record_.dataSet = record_.layout();
    record_.setLayout(instrument_);
    record_.dataSetShown = false;
}

bool TestRecord::setShape(int rows, int cols)
{
    if (rows < 0 || cols < 0)
        return false;
    // Widened before multiplying, because 50000 x 50000 would already overflow an int.
    const std::size_t values = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (values > limits::SampleValues)
        return false;
    // Going from 1000 x 20 to 500 x 20 keeps all 20000 floats, old values included, until they are
    // overwritten.
    if (samples.size() < values)
        samples.resize(values);
    sampleCount = rows;
    columnCount = cols;
    return true;
}

bool TestRecord::reserveRawWords(std::size_t count)
{
    if (count > limits::RawWords)
        return false;
    if (rawWords.size() < count)
        rawWords.resize(count);
    return true;
}

void TestRecord::sizeExportSamples()
{
    if (exportSamples.size() < samples.size())
        exportSamples.resize(samples.size());
}

void TestRecord::sizeWorkSamples(std::size_t values)
{
    if (workSamples.size() < values)
        workSamples.resize(values);
}

bool TestRecord::sizeTraces(std::size_t n)
{
    if (n > limits::TraceValues)
        return false;
    if (traceA.size() < n)
        traceA.resize(n);
    if (traceB.size() < n)
        traceB.resize(n);
    return true;
}

const std::string& TestRecord::typeName() const
{
    const int index = static_cast<int>(deviceType);
    // A type outside the table shares entry 8, one of the undefined names.
    return typeNames[(index >= 0 && index < 10) ? index : 8];
}

void TestRecord::resetTypeName()
{
    const int index = static_cast<int>(deviceType);
    if (index >= 0 && index < 10 && profile().derivedChannels)
        typeNames[static_cast<std::size_t>(index)] = std::string(typeDisplayName(index));
}

void TestRecord::appendTypeNameSuffix(std::string_view suffix)
{
    const int index = static_cast<int>(deviceType);
    if (index < 0 || index >= 10)
        return;
    std::string& name = typeNames[index];
    name.append(suffix);
    // Repeated suffixes accumulate; the name is cut at 49 characters, one below TypeNameLength.
    if (name.size() > limits::TypeNameLength - 1)
        name.resize(limits::TypeNameLength - 1);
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

bool isErrorMarker(const float* coords, int coordsPerLed)
{
    // Truncation toward zero of a float far outside int range is undefined; such a
    // value is a position, not a marker.
    auto truncated = [](float v, long& out) {
        // Written as a negation so that NaN is rejected too.
        if (!(std::fabs(v) < 1.0e9f))
            return false;
        out = std::labs(static_cast<long>(v));
        return true;
    };
    long first = 0;
    // Coordinates -3.7, 3.2, 3.9 all truncate to 3 and form a marker; 10.4 in each place does not.
    // coords[0] is read whatever coordsPerLed is.
    if (!truncated(coords[0], first) || first >= 10)
        return false;
    for (int c = 1; c < coordsPerLed; ++c) {
        long v = 0;
        if (!truncated(coords[c], v) || v != first)
            return false;
    }
    return true;
}

bool isPolarMarker(float x, float y)
{
    // Unlike isErrorMarker nothing is truncated: 2.5, 2.5 matches, while 2.5, 2.6 does not.
    return x >= -0.000001f && x <= 3.00001f && x == y;
}

}  // namespace torvan
