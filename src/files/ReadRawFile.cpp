// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a raw data file back and running the conversion again.
#include "files/ReadRawFile.h"

#include <string>

#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "files/GetFileData.h"
#include "processing/ConvertWorldsidData.h"

namespace torvan {

namespace files {

namespace {
// How often the pause looks whether "Continue Reprocessing" was pressed.
constexpr int ReprocessPollMs = 50;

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

int readRawInto(TestRecord& r, Operator& op, const RawFileHooks& hooks)
{
    if (parseRawFile(r, op) != 0)
        return -1;
    r.isRelative = 0;
    r.filterCode = '0';
    if (hooks.prepareConnectPage)
        hooks.prepareConnectPage(r);

    if (hooks.reprocessContinue) {
        if (hooks.showReprocessButton)
            hooks.showReprocessButton(true);
        op.message("Re-Processing Raw Data File", "Set the ISO Codes and then click on Continue Reprocessing button");
        // The operator edits codes and direction meanwhile; every other callback stays
        // live. The wait sleeps in the event loop instead of spinning on it.
        while (*hooks.reprocessContinue != 1)
            op.wait(ReprocessPollMs);
        *hooks.reprocessContinue = 0;
        if (hooks.showReprocessButton)
            hooks.showReprocessButton(false);
    }

    if (hooks.directionLabel)
        r.directionLabel = cutText(hooks.directionLabel(), limits::DirectionLabelLength);
    setRawFileCodes(r, hooks.ledCodeCell);
    r.columnCount = 61;
    ConversionState fresh;
    ConversionOptions options;
    options.calDirectory = hooks.calibrationFolder;
    const Side side = sideFromDirection(directionValueOf(r.directionLabel));
    return ConvertWSIDdata(r, op, side, hooks.conversionState ? *hooks.conversionState : fresh, options);
}

}  // namespace files

std::string composeWorldSidCodeCell(const Config& config, DeviceType type, std::string_view direction,
                                    char testObject, char position, int led)
{
    const bool right = !direction.empty() && direction[0] == 'R';
    std::string fragment = (right ? config.wsidRightCodes : config.wsidLeftCodes)[static_cast<std::size_t>(led)];
    fragment.resize(10, ' ');
    std::string cell;
    cell += testObject;
    cell += ' ';
    cell += position;
    cell += ' ';
    cell += fragment;
    cell += type == WorldSid5th ? " WF" : " WS";
    cell += " DS XYZ ";
    return cell;
}

void setRawFileCodes(TestRecord& r, const std::function<std::string(int led)>& ledCodeCell)
{
    r.columnCount = 60;
    static constexpr char axes[3] = {'X', 'Y', 'Z'};
    for (int n = 0; 3 * n < r.columnCount - r.ambientCount; ++n) {
        std::string cell = ledCodeCell ? ledCodeCell(n) : std::string();
        if (cell.size() < 20)
            cell.resize(20, ' ');
        std::string code;
        for (int i : {0, 2, 4, 5, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19})
            code += cell[static_cast<std::size_t>(i)];
        for (int c = 0; c < r.coordsPerLed; ++c)
            r.isoCodes[3 * n + c] = code + axes[c] + '0';
    }
    std::string top = r.isoCodes[0].substr(0, 2) + "SENSTORE99PO00";
    r.isoCodes[54] = top;
    r.isoCodes[55] = top.replace(6, 2, "BO");
    r.isoCodes[56] = top.replace(6, 2, "MI");
    for (int a = 0; a < 3; ++a) {
        r.isoCodes[57 + a] = r.isoCodes[54 + a];
        r.isoCodes[57 + a].replace(8, 2, "BL");
    }
}

int ReadRawFile(TestRecord& record, Operator& op, const RawFileHooks& hooks)
{
    files::PendingRecord pending(record);
    const int rc = files::readRawInto(pending.next(), op, hooks);
    if (rc == 0)
        pending.commit(true);
    return rc;
}

}  // namespace torvan
