// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration upload of a raw-capable WorldSID instrument.

#include <string>

#include "device/Connection.h"
#include "device/Frame.h"
#include "device/Service.h"
#include "device/ServiceSupport.h"

namespace torvan {

namespace {

constexpr std::size_t AnswerBytes = 126;
constexpr int Pieces = 10;

std::string loadErrorText(std::string_view reported)
{
    std::string text = "CAlibration file did not load properly - Torvan reports:\r\n";
    text += reported;
    text += "\r\n Try loading the calbration file again !\r\n";
    text += "DO NOT USE the Torvan until a calibration file is sucessfully loaded";
    return text;
}

}  // namespace

int calDataSum(std::string_view data) { return frameChecksum(data); }

int SendCal(AppState& app, Operator& op, std::string_view data, int rightSide, const WaitPanel& wait)
{
    if (!app.instrumentSession)
        return -1;  // the link's loss was reported when it happened
    // The normal timeout comes back however the upload ends.
    const service::TimeoutScope restore(app, linkdefaults::TimeoutMs);
    const auto size = static_cast<long long>(data.size());
    const std::string command =
        formatCommand(rightSide ? "CALLOADRIGHT" : "CALLOADLEFT", {size, calDataSum(data)});

    auto lost = [&] {
        reportLostLink(app, op);
        return -1;
    };
    auto refused = [&](std::string_view reported) {
        op.message("Calibration File Load ERROR", loadErrorText(reported));
        return -1;
    };

    // The announcement; the instrument's immediate answer says nothing we act on.
    int status = app.instrumentSession->write(command);
    if (status == LinkLost)
        return lost();
    if (status != LinkOk)
        return refused("");
    std::string answer;
    if (app.instrumentSession->readLine(answer, AnswerBytes) == LinkLost)
        return lost();

    // The data, in ten pieces: nine of size / 10 bytes and the remainder.
    app.instrumentSession->setTimeoutMs(servicetimeouts::CalUpload);
    op.progressOpen("File Upload Status", "Percent Complete");
    const std::size_t piece = data.size() / Pieces;
    for (int i = 0; i < Pieces; ++i) {
        const std::size_t at = piece * static_cast<std::size_t>(i);
        const std::string_view part = i < Pieces - 1 ? data.substr(at, piece) : data.substr(at);
        status = app.instrumentSession->write(part);
        if (status != LinkOk) {
            op.progressClose();
            return status == LinkLost ? lost() : refused("");
        }
        if (i < Pieces - 1)
            op.progressUpdate((i + 1) * 10);
    }
    op.progressClose();

    // The instrument checks and stores the file before it answers.
    if (wait.show)
        wait.show();
    std::string reply;
    status = app.instrumentSession->readLine(reply, AnswerBytes);
    if (wait.hide)
        wait.hide();
    if (status == LinkLost)
        return lost();
    std::string first, second;
    Parser("CALLOAD", reply, first, second);  // only the first field is looked at
    if (contains(first, "OK")) {
        op.message("Cal Load Response", first);
        return 0;
    }
    return refused(first);
}

}  // namespace torvan
