// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/ExportRules.h"

#include <algorithm>
#include <charconv>

#include "processing/FilterClass.h"
#include "processing/Zeroing.h"

namespace torvan::session {

// Settles which zeroing and filter setting an export uses, then runs it. exportChoice asks
// zeroingLock and filterLock what the record dictates, checks the request against both, and builds
// the ExportChoice that exportDataSet hands to FileSaveTo. The locks only read the record, while
// exportDataSet may set its rawFileSaved flag. Already zeroed data are tested first here, so a
// relative record with a short pre-trigger part is held at 1, not at 0.
ZeroingLock zeroingLock(const DataSet& record, bool relativeFixes)
{
    ZeroingLock lock;
    if (relativeFixes && record.isRelative == 1) {
        lock.open = false;
        lock.forced = 1;
        lock.alreadyZeroed = true;
    } else if (!enoughPreTriggerData(record.startTimeMs, record.sampleCount)) {
        lock.open = false;
        lock.forced = 0;
        lock.notEnoughPreT0 = true;
    }
    return lock;
}

FilterLock filterLock(const DataSet& record)
{
    FilterLock lock;
    if (record.filterCode != UnfilteredLetter) {
        lock.open = false;
        lock.ownClass = filterClassOf(record.filterCode);
    }
    return lock;
}

std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const DataSet& record,
                                         const ExportRequest& request)
{
    ExportChoice choice;
    choice.absRel = request.relative ? (*request.relative ? 1 : 0) : std::clamp(config.defaultRelativeAbsolute, 0, 1);
    const ZeroingLock zeroing = zeroingLock(record);
    if (!zeroing.open) {
        // Only an explicit request can clash with a closed lock. Without enough pre-trigger data,
        // a configured default of 1 quietly becomes 0 below, whereas a request for relative is
        // refused.
        if (request.relative && (*request.relative ? 1 : 0) != zeroing.forced) {
            if (zeroing.alreadyZeroed) {
                op.message(exporttext::ProblemTitle,
                           std::string(exporttext::DataAlreadyRel) + ": they can only be exported relative");
            } else {
                char from[32];
                const auto end = std::to_chars(from, from + sizeof from, static_cast<double>(record.startTimeMs),
                                               std::chars_format::fixed, 1);
                // to_chars writes no terminating zero, so end.ptr has to bound the text.
                op.message(exporttext::ProblemTitle, std::string(exporttext::NotEnoughPreT0) + ": " +
                                                         std::to_string(record.sampleCount) + " samples from " +
                                                         std::string(from, end.ptr) +
                                                         " ms; zeroing needs 100 from -10 ms on");
            }
            return std::nullopt;
        }
        choice.absRel = zeroing.forced;
    }
    choice.filter = request.filter.value_or(0);
    const FilterLock filter = filterLock(record);
    if (!filter.open) {
        // A closed lock without a class counts as class 0: such data accept a request for 0 and
        // refuse one for another class.
        const int own = filter.ownClass.value_or(0);
        if (request.filter && *request.filter != own) {
            op.message(exporttext::ProblemTitle, std::string(exporttext::AlreadyFiltered) + " (class " +
                                                     std::to_string(own) +
                                                     "): they can only be exported with their own class");
            return std::nullopt;
        }
        choice.filter = own;
    }
    return choice;
}

int exportDataSet(Operator& op, const Config& config, DataSet& record, const ExportChoice& choice,
                  std::string_view path, const LocalTime& now, Workspace& workspace, ExportWritten* written)
{
    ExportWritten done;
    const int result = FileSaveTo(op, config, record, choice, path, now, workspace, &done);
    // Tested apart from the result, so a raw file that was written counts as saved even when the
    // export returns -1. The local copy makes this work for callers that pass no `written`.
    if (done.rawFile)
        record.rawFileSaved = 1;
    if (written)
        *written = done;
    return result;
}

}  // namespace torvan::session
