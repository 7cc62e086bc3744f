// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Download.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <utility>

#include "device/Download.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DataSetCodes.h"
#include "processing/DerivedChannels.h"
#include "processing/ThreadPool.h"

namespace torvan::session {

namespace {

constexpr std::string_view DownloadErrorTitle = "Download Error";

// Columns the finished record will have, time column and derived channels included.
int finalColumns(const DataSet& r, int wordColumns, int mode)
{
    if (r.profile().derivedChannels)
        return columns::WithLengthChange;
    return (mode == RawDownload ? 60 : wordColumns) + 1;
}

// Refuses, with a popup, a download the record could not hold once converted.
bool fitsRecord(Operator& op, const DataSet& r, int wordColumns, int mode)
{
    const int columnsNeeded = finalColumns(r, wordColumns, mode);
    if (static_cast<std::size_t>(columnsNeeded) > limits::ChannelOffsets) {
        op.message(DownloadErrorTitle, capacityMessage("Channels per sample", static_cast<std::size_t>(columnsNeeded),
                                                       limits::ChannelOffsets));
        return false;
    }
    const std::size_t values = static_cast<std::size_t>(r.sampleCount) * static_cast<std::size_t>(columnsNeeded);
    if (values > limits::SampleValues) {
        op.message(DownloadErrorTitle, capacityMessage("Sample values", values, limits::SampleValues));
        return false;
    }
    if (r.profile().derivedChannels && static_cast<std::size_t>(r.sampleCount) > limits::FilterValues) {
        // The length change filters one channel at a time through the trace buffers.
        op.message(DownloadErrorTitle, capacityMessage("Samples per channel", static_cast<std::size_t>(r.sampleCount),
                                                       limits::FilterValues));
        return false;
    }
    // Words of another width are another instrument's layout (an identity read
    // wrongly, say): read with this one, every channel would be another's.
    const int expected = r.profile().convertedColumns - 1;
    if (mode == ConvertedDownload && wordColumns != expected) {
        op.message(DownloadErrorTitle, "The instrument sent " + std::to_string(wordColumns) + " words per sample; a " +
                                           std::string(r.profile().name) + " record has " + std::to_string(expected));
        return false;
    }
    return true;
}

// Converted download: the instrument's hundredths of a millimetre and its
// ambient counts (sent halved) into rows behind the time column.
void convertInstrumentWords(DataSet& r, Side side)
{
    const int words = r.columnCount;
    const int ledWords = words - r.ambientCount > 0 ? words - r.ambientCount : 0;
    const int outColumns = words + 1;
    const std::size_t rows = static_cast<std::size_t>(r.sampleCount);
    if (r.samples.size() < rows * outColumns)
        r.samples.resize(rows * outColumns);
    std::array<double, limits::MaxWordsPerRecord> led{};
    const std::uint16_t* in = r.rawWords.data();
    float* out = r.samples.data();
    for (std::size_t i = 0; i < rows; ++i, in += words, out += outColumns) {
        out[0] = static_cast<float>(r.startTimeMs + static_cast<double>(i) * r.samplePeriodMs);
        for (int j = 0; j < ledWords; ++j)
            led[j] = static_cast<std::int16_t>(in[j]) / 100.0;
        CoordConvert(ledWords, led.data(), r.deviceType, side);
        for (int j = 0; j < ledWords; ++j)
            out[1 + j] = static_cast<float>(led[j]);
        for (int j = ledWords; j < words; ++j)
            out[1 + j] = static_cast<float>(static_cast<int>(in[j]) * 2);
    }
    r.columnCount = outColumns;
}

}  // namespace

int downloadModeFor(DeviceType type, int connectSerialValue)
{
    return profileOf(type).rawWords && connectSerialValue > 100 ? RawDownload : ConvertedDownload;
}

std::string currentTestDate()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local)
        return "01-01-1970";
    auto two = [](int v) {
        std::string s(2, '0');
        s[0] = static_cast<char>('0' + (v / 10) % 10);
        s[1] = static_cast<char>('0' + v % 10);
        return s;
    };
    return two(local->tm_mon + 1) + "-" + two(local->tm_mday) + "-" + std::to_string(local->tm_year + 1900);
}

int GetTorvanData(AppState& app, Operator& op, DataSet& record, ConversionState& state,
                  const DownloadInputs& in, Workspace& workspace)
{
    // The new data set, built beside the current one and committed whole.
    DataSet r;
    r.applyTypeGeometry(in.deviceType);
    // A short recording after the trigger gets no offsets of its own; it keeps
    // those of the data set before, as the one record always has.
    r.channelOffsets = record.channelOffsets;
    r.calDate = cutText(in.calDate, limits::CalDateLength);
    r.triggerMode = in.triggerMode;

    // 1. Mode and download.
    const int mode = downloadModeFor(r.deviceType, in.connectSerialValue);
    DownloadRequest request;
    request.mode = mode;
    request.startMs = in.startTimeMs;
    request.stopMs = in.stopTimeMs;
    request.dataStartText = in.dataStartText;
    request.dataStopText = in.dataStopText;
    // The conversion takes every record as one frame of raw sensor words.
    if (mode == RawDownload)
        request.wordsPerRecord = limits::RawWordsPerSample;
    if (Download(app, op, r, request) != 0)
        return -1;
    r.hasRawWords = mode == RawDownload ? 1 : 0;
    r.rawFileSaved = mode == RawDownload ? 0 : 1;
    const int wordColumns = r.columnCount;
    if (!fitsRecord(op, r, wordColumns, mode))
        return -1;

    // 2. The window shows the data as downloaded.
    if (in.downloaded)
        in.downloaded();

    // 3. Identity of the test.
    r.isRelative = 0;
    r.testDate = cutText(in.testDate.empty() ? currentTestDate() : in.testDate, limits::TestDateLength);
    r.directionLabel = cutText(in.directionLabel, limits::DirectionLabelLength);
    r.serialNumber = cutText(in.serialNumber, limits::SerialNumberLength);
    r.filterCode = '0';
    r.testComment = cutText(in.testComment, limits::TestCommentLength);
    r.filePath = " ";

    // 4, 5. Channel codes; 6. the window's start.
    setLedTableCodes(r, wordColumns, in.ledCodeCells);
    r.startTimeMs = static_cast<float>(in.startTimeMs);

    // 7. Conversion and time column. The rows get room for every column they
    // will have at once, so that adding channels never reallocates the record.
    const std::size_t finalValues = static_cast<std::size_t>(r.sampleCount) * finalColumns(r, wordColumns, mode);
    if (r.samples.size() < finalValues)
        r.samples.resize(finalValues);
    const bool worldSid = r.profile().derivedChannels;
    std::unique_ptr<ThreadPool> ownPool;
    ThreadPool* pool = in.pool;
    if (pool == nullptr && (mode == RawDownload || worldSid)) {
        ownPool = std::make_unique<ThreadPool>();
        pool = ownPool.get();
    }
    const Side side = sideFromDirection(in.directionValue);
    if (mode == RawDownload) {
        ConversionOptions options;
        options.calDirectory = in.calibrationFolder;
        options.pool = pool;
        options.workspace = &workspace;
        if (ConvertWSIDdata(r, op, side, state, options) != 0)
            return -1;
    } else {
        convertInstrumentWords(r, side);
    }

    // 8-10. Derived channels and offsets. A WorldSID record gets IRTraccCalcs,
    // CalcChannelOffsets and LengthCalcs in one go (the same numbers, the rows
    // widened once); its offsets are computed whatever the window.
    if (worldSid) {
        if (!WorldSidDerivedChannels(r, in.useMmeIrtChannelNames, workspace, pool))
            return -1;
    } else if (offsetsAreDue(r)) {
        CalcChannelOffsets(r);
    }

    record = std::move(r);
    return 0;
}

}  // namespace torvan::session
