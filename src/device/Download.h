// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The binary download of a recorded time window.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Operator.h"
#include "device/AppState.h"
#include "processing/DataSet.h"

namespace torvan {

enum DownloadMode : int {
    DiagnosticRawDownload = 0,  // "RAWDUMP": words for the raw dump file, the data set untouched
    ConvertedDownload = 1,      // "DUMPBINA": positions converted by the instrument
    RawDownload = 2,            // "RAWDUMP": raw sensor words, converted on the PC (60 columns)
};

// What the Connect page holds when the download starts.
struct DownloadRequest {
    int mode = ConvertedDownload;
    int startMs = 0;             // DL_START_TIME
    int stopMs = 0;              // DL_STOP_TIME
    std::string dataStartText;   // DATA_STRT, as DumpInfo showed it
    std::string dataStopText;    // DATA_STOP
    // When not 0, the only record width the caller can use: an announcement of
    // another is refused like one that cannot be held, before any record is read.
    int wordsPerRecord = 0;
};

// The words of a diagnostic raw download, for the raw dump file writer
// (DumpFileSave(records, words)).
struct RawDump {
    int records = 0;
    int wordsPerRecord = 0;
    std::vector<std::uint16_t> data;  // records x wordsPerRecord, record after record
};

// Downloads the window [startMs, stopMs]. Returns 0 or -1 (popups shown).
// The words are read into app.downloadWords and handed over only when every
// record arrived with a good checksum: modes 1 and 2 then swap them into
// record.rawWords (whose first records x words elements are the download; the
// vector may be longer) and set sampleCount (records) and columnCount (words per
// record, or 60 for mode 2); mode 0 copies them into `dump` and leaves `record`
// alone. A failed download leaves `record` exactly as it was.
//
// An announcement that cannot be held (more than 1023 words per record, more
// words than rawWords holds, or no numbers at all) is refused with a popup before
// any record is read; the link is left usable: a TCP link is closed (saying so,
// StreamClosedText), since closing is the only sure way to stop the stream, and
// on a serial link whatever the instrument sends is read and dropped until the
// line has been quiet for half a second.
//
// A stream that stalls past the timeout fails the download, and the rest of it
// is read and dropped until the announced byte count has arrived or the line has
// been quiet for another timeout; a TCP stream that stopped short of its length
// then has its link closed (saying so), a serial line is cleared.
int Download(AppState& app, Operator& op, DataSet& record, const DownloadRequest& request,
             RawDump* dump = nullptr);

}  // namespace torvan
