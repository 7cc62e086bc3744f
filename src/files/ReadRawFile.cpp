// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a raw data file back and running the conversion again.
#include "files/ReadRawFile.h"

#include <string>

#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "files/GetFileData.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DataSetCodes.h"

namespace torvan {

namespace {
// Words of a converted raw sample: 54 LED values and 6 ambient levels.
constexpr int RawFileWords = 60;
}  // namespace

namespace files {

namespace {
// The TN_DIRECTION value behind a label: "LE" for "Left Side", "RI" for "Right Side".
std::string directionValueOf(std::string_view label)
{
    if (!label.empty() && label[0] == 'L')
        return "LE";
    if (!label.empty() && label[0] == 'R')
        return "RI";
    return "CX";
}
}  // namespace

int readRawInto(DataSet& r, Operator& op, const RawFileHooks& hooks)
{
    if (parseRawFile(r, op) != 0)
        return -1;
    r.isRelative = 0;
    r.filterCode = '0';
    if (hooks.prepareConnectPage)
        hooks.prepareConnectPage(r);

    if (hooks.awaitCodes) {
        if (hooks.showReprocessButton)
            hooks.showReprocessButton(true);
        op.message("Re-Processing Raw Data File", "Set the ISO Codes and then click on Continue Reprocessing button");
        // The operator edits codes and direction meanwhile.
        hooks.awaitCodes();
        if (hooks.showReprocessButton)
            hooks.showReprocessButton(false);
    }

    if (hooks.directionLabel)
        r.directionLabel = cutText(hooks.directionLabel(), limits::DirectionLabelLength);
    setRawFileCodes(r, hooks.ledCodeCell);
    r.columnCount = RawFileWords + 1;
    ConversionState fresh;
    ConversionOptions options;
    options.calDirectory = hooks.calibrationFolder;
    options.workspace = hooks.workspace;
    const Side side = sideFromDirection(directionValueOf(r.directionLabel));
    return ConvertWSIDdata(r, op, side, hooks.conversionState ? *hooks.conversionState : fresh, options);
}

}  // namespace files

void setRawFileCodes(DataSet& r, const std::function<std::string(int led)>& ledCodeCell)
{
    r.columnCount = RawFileWords;
    std::vector<std::string> cells;
    for (int n = 0; n < r.ledCount; ++n)
        cells.push_back(ledCodeCell ? ledCodeCell(n) : std::string());
    setLedTableCodes(r, RawFileWords, cells);
}

int ReadRawFile(DataSet& record, Operator& op, const RawFileHooks& hooks)
{
    DataSet next;
    next.filePath = record.filePath;
    const int rc = files::readRawInto(next, op, hooks);
    if (rc == 0)
        record = std::move(next);
    return rc;
}

}  // namespace torvan
