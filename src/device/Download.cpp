// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Download.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/Text.h"
#include "device/Connection.h"
#include "device/Frame.h"

namespace torvan {

namespace {
constexpr std::string_view DownloadErrorTitle = "Download Error";
constexpr std::string_view CommErrorTitle = linktext::BadReplyTitle;
constexpr int EventsEveryRecords = 102;
constexpr int RawDownloadColumns = 60;
constexpr int DrainQuietMs = 500;

// Sum of the bytes modulo 256. Eight bytes are added at a time in four 16-bit
// lanes; a lane wraps modulo 65536, a multiple of 256, so only a carry into the
// next lane could spoil the sum, and 128 additions of at most 2 x 255 cannot make one.
unsigned byteSum(const unsigned char* bytes, std::size_t n)
{
    constexpr std::uint64_t lowBytes = 0x00FF00FF00FF00FFull;
    unsigned sum = 0;
    std::size_t i = 0;
    while (n - i >= 8) {
        std::uint64_t lanes = 0;
        for (int k = 0; k < 128 && n - i >= 8; ++k, i += 8) {
            std::uint64_t v;
            std::memcpy(&v, bytes + i, 8);
            lanes += (v & lowBytes) + ((v >> 8) & lowBytes);
        }
        sum += static_cast<unsigned>((lanes + (lanes >> 16) + (lanes >> 32) + (lanes >> 48)) & 0xFFu);
    }
    for (; i < n; ++i)
        sum += bytes[i];
    return sum & 0xFFu;
}

// Reads and drops what is left of a stream: `left` bytes, or an unknown number
// when `left` is negative. A stretch of quietMs without a byte ends it early.
// LinkOk when the count arrived (an unknown count: when the line fell quiet),
// LinkError when the line fell quiet first, LinkLost when the link died.
int drainStream(Link& link, Operator& op, long long left, int quietMs, long long* drained = nullptr)
{
    const int timeout = link.timeoutMs();
    link.setTimeoutMs(quietMs);
    std::array<char, 2048> sink;
    int status = LinkOk;
    while (left != 0) {
        const std::size_t want = left < 0 ? sink.size() : static_cast<std::size_t>(std::min<long long>(left, sink.size()));
        std::size_t got = 0;
        status = link.readRaw(sink.data(), want, got);
        if (drained)
            *drained += static_cast<long long>(got);
        if (left > 0)
            left -= static_cast<long long>(got);
        if (status == LinkLost || (status != LinkOk && got == 0))
            break;
        status = LinkOk;
        op.processEvents();
    }
    link.setTimeoutMs(timeout);
    if (left < 0 && status == LinkError)
        return LinkOk;
    return status;
}

// After a refused or unreadable announcement the stream may still be coming, of
// a length nobody can tell. A TCP link is closed, since only that stops it for
// sure; a serial line is read until it has been quiet for a moment.
void makeLinkUsable(AppState& app, Operator& op)
{
    Link* link = app.instrumentSession.get();
    if (!link)
        return;
    if (app.connectionType == 1) {
        closeUnreadableStream(app, op);
        return;
    }
    if (drainStream(*link, op, -1, DrainQuietMs) == LinkLost) {
        reportLostLink(app, op);
        return;
    }
    link->clear();
}
}  // namespace

int Download(AppState& app, Operator& op, DataSet& record, const DownloadRequest& request, RawDump* dump)
{
    const int mode = request.mode;
    if (mode != DiagnosticRawDownload && mode != ConvertedDownload && mode != RawDownload)
        return -1;

    const int start = request.startMs;
    const int stop = request.stopMs;
    const int dataStart = leadingValue(request.dataStartText);
    const int dataStop = leadingValue(request.dataStopText);
    if (start >= stop) {
        op.message(DownloadErrorTitle, "Start Time >= Stop Time");
        return -1;
    }
    if (start < dataStart) {
        op.message(DownloadErrorTitle, "Download Start Time < Data in Torvan Start Time");
        return -1;
    }
    if (stop > dataStop) {
        op.message(DownloadErrorTitle, "Download Stop Time > Data in Torvan Stop Time");
        return -1;
    }

    const std::string_view name = mode == ConvertedDownload ? "DUMPBINA" : "RAWDUMP";
    std::string first, second;
    const Answer answer = askInstrument(app, op, formatCommand(name, {start, stop}), name, "in download", first, second);
    if (answer == Answer::Rejected)
        // The instrument may be sending its stream all the same.
        makeLinkUsable(app, op);
    if (answer == Answer::NotExchanged && app.instrumentSession) {
        // The operator chose to go on: an announcement that comes late brings its
        // stream along, which is read and dropped as long as it keeps coming.
        Link& link = *app.instrumentSession;
        long long drained = 0;
        if (drainStream(link, op, -1, DrainQuietMs, &drained) == LinkLost)
            reportLostLink(app, op);
        else if (drained > 0)
            link.exchange.lateReplies = std::max(0, link.exchange.lateReplies - 1);
    }
    if (answer != Answer::Received)
        return -1;
    if (contains(first, "BAD")) {
        op.message("ERROR", "bad start time - download aborted");
        return -1;
    }
    if (contains(second, "BAD")) {
        op.message("ERROR", "bad stop time - download aborted");
        return -1;
    }

    // Refuse what cannot be held before anything is read.
    const std::optional<int> words = decimalValue(first);
    const std::optional<int> records = decimalValue(second);
    std::string refusal;
    if (!words || !records || *records < 0 || (*records > 0 && *words < 1))
        refusal = "in download - the Torvan announced no usable record size or count - download aborted";
    else if (*words > limits::MaxWordsPerRecord)
        refusal = "in download - " +
                  capacityMessage("words per record", static_cast<std::size_t>(*words),
                                  static_cast<std::size_t>(limits::MaxWordsPerRecord)) +
                  " - download aborted";
    else if (request.wordsPerRecord > 0 && *records > 0 && *words != request.wordsPerRecord)
        refusal = "in download - the Torvan announced " + std::to_string(*words) + " words per record, not " +
                  std::to_string(request.wordsPerRecord) + " - download aborted";
    else if (static_cast<std::size_t>(*words) * static_cast<std::size_t>(*records) > limits::RawWords)
        refusal = "in download - " +
                  capacityMessage("words in the window", static_cast<std::size_t>(*words) *
                                                             static_cast<std::size_t>(*records),
                                  limits::RawWords) +
                  " - download aborted";
    if (!refusal.empty()) {
        op.message(CommErrorTitle, refusal);
        makeLinkUsable(app, op);
        return -1;
    }

    op.statusText("DOWNLOADING DATA FROM TORVAN", colors::DarkRed);
    op.progressOpen("Download Status", "Percent Complete");

    const int recordCount = *records;
    const int wordCount = *words;
    const std::size_t recordBytes = 2 * static_cast<std::size_t>(wordCount) + 1;
    const std::size_t wordTotal = static_cast<std::size_t>(recordCount) * static_cast<std::size_t>(wordCount);
    // Each record is read straight into its place; its checksum byte lands on the
    // first word of the next record (one spare word after the last) until that
    // record overwrites it.
    std::vector<std::uint16_t>& incoming = app.downloadWords;
    if (incoming.size() < wordTotal + 1)
        incoming.resize(wordTotal + 1);

    int badRecords = 0;
    long long streamLeft = 0;  // bytes of the stream still to come after a stall
    int lastPercent = -1;
    int linkStatus = LinkOk;
    Link* link = app.instrumentSession.get();
    for (int r = 0; r < recordCount; ++r) {
        std::size_t got = 0;
        std::uint16_t* out = incoming.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(wordCount);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        linkStatus = link ? link->readRaw(reinterpret_cast<char*>(bytes), recordBytes, got) : LinkLost;
        const bool complete = linkStatus == LinkOk && got == recordBytes;
        if (!complete || byteSum(bytes, recordBytes - 1) != bytes[recordBytes - 1])
            ++badRecords;
        if constexpr (std::endian::native != std::endian::little) {
            // The words come low byte first.
            for (int i = 0; i < wordCount; ++i)
                out[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        if (linkStatus != LinkOk) {
            streamLeft = static_cast<long long>(recordCount - r) * static_cast<long long>(recordBytes) -
                         static_cast<long long>(got);
            break;
        }

        const int percent = static_cast<int>(static_cast<long long>(r) * 100 / recordCount);
        if (percent != lastPercent) {
            op.progressUpdate(percent);
            lastPercent = percent;
        }
        if ((r + 1) % EventsEveryRecords == 0)
            op.processEvents();
    }

    // A stream that stalled (a busy instrument, a slow line) is read to its end,
    // so that what is left of it is not taken for the replies of later commands.
    bool streamEnded = true;
    if (linkStatus == LinkError && link) {
        linkStatus = drainStream(*link, op, streamLeft, link->timeoutMs());
        streamEnded = linkStatus == LinkOk;
        if (linkStatus != LinkLost)
            link->clear();
    }
    op.progressClose();
    op.statusText("Connected - Idle", colors::DarkGreen);
    if (linkStatus == LinkLost) {
        reportLostLink(app, op);
        return -1;
    }
    if (badRecords > 0) {
        op.message(CommErrorTitle, "in data download - download aborted");
        // On TCP no byte is lost on the way: a stream that stopped short of its
        // length may still go on, and only closing the link stops it for sure.
        if (!streamEnded && app.connectionType == 1)
            closeUnreadableStream(app, op);
        return -1;
    }

    if (mode == DiagnosticRawDownload) {
        if (dump) {
            dump->records = recordCount;
            dump->wordsPerRecord = wordCount;
            dump->data.assign(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(wordTotal));
        }
        return 0;
    }
    // The record's previous words become the next download's landing place.
    record.rawWords.swap(incoming);
    record.sampleCount = recordCount;
    record.columnCount = mode == ConvertedDownload ? wordCount : RawDownloadColumns;
    return 0;
}

}  // namespace torvan
