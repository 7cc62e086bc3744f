// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Loader.h"

#include "common/FileKind.h"
#include "common/Text.h"
#include "device/Connection.h"
#include "device/Frame.h"
#include "device/Link.h"

namespace torvan {

namespace {

// Replies of the loader are read as the instrument sends them, at most this long.
constexpr std::size_t MaxLoaderReply = 200;

}  // namespace

FirmwareUnits::FirmwareUnits(const std::filesystem::path& file)
{
    // A device such as /dev/zero would be counted for ever, a pipe waited on.
    if (isRegularFile(file))
        in_.open(file, std::ios::binary);
}

bool FirmwareUnits::next(std::string& unit)
{
    unit.clear();
    // Read byte by byte: a text-mode read would keep CR on some platforms and not on others.
    while (unit.size() < MaxUnit) {
        const int c = in_.get();
        if (c == std::char_traits<char>::eof())
            break;
        if (c == '\r' && in_.peek() == '\n')
            continue;
        unit.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !unit.empty();
}

void FirmwareUnits::rewind()
{
    in_.clear();
    in_.seekg(0);
}

int Loader(AppState& app, Operator& op, const LoaderHooks& hooks, const LoaderTiming& timing)
{
    // 1, 2. Nothing may arm the instrument or poll it while its program is replaced.
    if (hooks.manualArmCtrl)
        hooks.manualArmCtrl(0);
    const bool timerWasOn = hooks.timerEnabled && hooks.timerEnabled();
    if (hooks.setTimerEnabled)
        hooks.setTimerEnabled(false);
    auto restore = [&] {
        // A link lost on the way has been closed and reported; nothing to re-enable then.
        if (!app.instrumentSession)
            return;
        if (hooks.manualArmCtrl)
            hooks.manualArmCtrl(1);
        if (hooks.setTimerEnabled)
            hooks.setTimerEnabled(timerWasOn);
    };

    // 3.
    FileDialogRequest request;
    request.title = std::string(loadertext::DialogTitle);
    request.defaultFileSpec = std::string(loadertext::FilePattern);
    request.fileTypeList = std::string(loadertext::FilePattern);
    request.restrictToTypes = true;
    const std::optional<std::string> path = op.selectFile(request);
    if (!path || path->size() < 5) {
        restore();
        return -1;
    }

    // 4. N, the number of units, sets the progress scale.
    FirmwareUnits units{std::filesystem::path(*path)};
    if (!units.isOpen()) {
        op.message(loadertext::OpenFailedTitle, std::string(loadertext::OpenFailed) + *path);
        restore();
        return -1;
    }
    std::string unit;
    long long total = 0;
    while (units.next(unit))
        ++total;
    units.rewind();

    // 5, 6.
    // A command that could not be written has no answer; a link that died is
    // reported by the next exchange, which finds it gone.
    Link* link = app.instrumentSession.get();
    std::string reply;
    if (link && link->write(commands::Loader) == LinkOk && link->readLine(reply, MaxLoaderReply) == LinkLost) {
        reportLostLink(app, op);
        restore();
        return 0;
    }
    if (!contains(reply, loadertext::Ready)) {
        op.message(loadertext::NoAnswerTitle, loadertext::NoAnswer);
        restore();
        return 0;
    }

    // 7, 8. The file goes out unframed, exactly as read; a failed write does not stop it,
    // a link that is gone does.
    bool lost = false;
    op.progressOpen(loadertext::ProgressTitle, loadertext::ProgressLabel);
    long long sent = 0;
    while (units.next(unit)) {
        if (link->write(unit) == LinkLost) {
            lost = true;
            break;
        }
        ++sent;
        op.progressUpdate(static_cast<int>(sent * 100 / total));
        // Spent in the operator's wait, so that the window and the progress popup
        // keep repainting while the file goes out.
        if (timing.unitPauseMs > 0)
            op.wait(timing.unitPauseMs);
    }
    op.progressClose();
    if (lost) {
        reportLostLink(app, op);
        restore();
        return 0;
    }

    // 9, 10. The instrument answers once it has checked and stored the new program.
    if (hooks.showLoaderMessage)
        hooks.showLoaderMessage(true);
    link->setTimeoutMs(timing.processTimeoutMs);
    reply.clear();
    const bool answerLost = link->readLine(reply, MaxLoaderReply) == LinkLost;
    link->setTimeoutMs(linkdefaults::TimeoutMs);
    if (hooks.showLoaderMessage)
        hooks.showLoaderMessage(false);
    const bool failed = contains(reply, loadertext::Failed);
    lost = answerLost;

    // 11. What follows the answer only tells when the instrument is done talking.
    std::string more;
    for (int i = 0; i < timing.drainReads && !lost; ++i) {
        if (link->readLine(more, MaxLoaderReply) == LinkLost)
            lost = true;
        if (contains(more, loadertext::Done))
            break;
    }

    // 12. A link lost before the answer came proves nothing about the new program.
    if (failed)
        op.message(loadertext::OutcomeTitle, reply + std::string(loadertext::NotLoaded));
    else if (!answerLost)
        op.message(loadertext::OutcomeTitle, loadertext::LoadedOk);
    if (lost)
        reportLostLink(app, op);

    // 13.
    restore();
    return 0;
}

}  // namespace torvan
