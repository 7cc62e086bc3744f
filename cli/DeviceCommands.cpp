// SPDX-License-Identifier: GPL-3.0-or-later
// info, status, erase, arm, disarm, trigger: the Connect page's commands without the window.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringDecoder>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "CliOperator.h"
#include "Run.h"
#include "Commands.h"
#include "Options.h"
#include "device/Device.h"
#include "device/Service.h"

namespace torvan::cli {

namespace {

// One set of fields serves all the commands here. Each registration has its own instance, and
// fields a command has no flag for keep these defaults.
struct LinkOptions {
    std::string address;
    std::string serial;
    bool json = false;
    int linearMs = -1;  // -1: circular buffer
    int postMs = -1;    // -1: the configuration's "Data After Trigger"
    double timeoutS = 0;  // wait: 0 waits as long as it takes
    bool ignoreLedErrors = false;
};

void addLinkOptions(CLI::App* sub, LinkOptions& o)
{
    auto* group = sub->add_option_group("link", "how to reach the Torvan (one of)");
    group->add_option("--address", o.address, "IPv4 address of the Torvan (TCP port 3000)")->transform(ipv4Address());
    group->add_option("--serial", o.serial, "serial device of the Torvan, e.g. /dev/ttyUSB0 or COM3");
    // Exactly one of the two must be given. Neither or both is a usage error found while parsing,
    // before any link is opened.
    group->require_option(1);
}

// A negative result means that there is no usable link; otherwise it is the instrument's status,
// which the callers test or print.
int connect(Run& run, const LinkOptions& o) { return connectLink(run, o.address, o.serial); }

using session::idle;

// This goes straight to standard error and not through the operator, so it is neither held nor
// counted as a popup.
void notIdle(const char* command, int status)
{
    std::fprintf(stderr, "%s: the Torvan is not idle (status %d: %s); nothing was sent\n", command, status,
                 std::string(statusBoxText(status)).c_str());
}

std::string trimmed(std::string_view text)
{
    // Only line ends at the very end are cut: "ABC \r\n" becomes "ABC " with its blank kept. A
    // text of line ends alone becomes empty.
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(0, end));
}

// The instrument's texts are bytes: UTF-8 when they are valid UTF-8, else
// Latin-1 (as a Windows PC wrote them), so that every text has its characters.
QString textOf(std::string_view bytes)
{
    // The error flag is meaningful only after the decoding. A lone byte E9 followed by a letter is
    // invalid UTF-8, so the whole text is read again as Latin-1, where that byte is "é".
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string selectedTriggerLabel(const DeviceInfo& info)
{
    // The first entry with the selected value wins. With no match the label is empty, and info
    // still prints its key.
    for (const auto& e : info.triggerEntries)
        if (e.value == info.triggerSelected)
            return e.label;
    return {};
}

void printStatus(int status)
{
    std::printf("status: %d\n", status);
}

int runInfo(Run& run, const LinkOptions& o)
{
    const int status = connect(run, o);
    if (status < 0)
        return 1;
    // A recording instrument is left alone; its identity is read once it is idle.
    if (idle(status) && !readIdentity(run))
        return 1;
    // Both output forms take their texts from this one table, so their keys agree. All eight are
    // printed even when the identity was not read; the values are then whatever run.info holds.
    const std::pair<const char*, std::string> fields[] = {
        {"type", trimmed(run.info.typeText)},       {"serial", trimmed(run.info.serialNumber)},
        {"caldate", trimmed(run.info.calDate)},     {"firmware", trimmed(run.info.firmware)},
        {"trigger", selectedTriggerLabel(run.info)}, {"comment", trimmed(run.info.testComment)},
        {"datastart", trimmed(run.info.dataStartMs)}, {"datastop", trimmed(run.info.dataStopMs)},
    };
    if (o.json) {
        // JSON must be valid Unicode, so the values pass through textOf here, while the plain
        // lines print the instrument's bytes unchanged. The status is added as a number, not as
        // text.
        QJsonObject object;
        for (const auto& [key, value] : fields)
            object.insert(QLatin1String(key), textOf(value));
        object.insert(QLatin1String("status"), status);
        std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    } else {
        for (const auto& [key, value] : fields)
            std::printf("%s: %s\n", key, value.c_str());
        printStatus(status);
    }
    Disconnect(run.app);
    return 0;
}

int runStatus(Run& run, const LinkOptions& o)
{
    const int status = connect(run, o);
    if (status < 0)
        return 1;
    printStatus(status);
    Disconnect(run.app);
    return 0;
}

int runErase(Run& run, const LinkOptions& o)
{
    if (connect(run, o) < 0)
        return 1;
    // The erase destroys the recording, so the idle test rests on a status asked for just before
    // it and not on the one from connecting.
    const int status = CheckStatus(run.app, run.op);
    if (!idle(status)) {
        // A negative status is no status to report, so only a valid but busy one gets the message.
        if (status >= 0)
            notIdle("erase", status);
        return 1;
    }
    // Erase starts the work and EraseStatus follows it, so the second is called only if the first
    // succeeded. A failure of either ends in the same message.
    int result = Erase(run.app, run.op);
    if (result == 0)
        result = EraseStatus(run.app, run.op, run.info);
    if (result != 0) {
        // This popup is held like any other. If one of the two calls has already raised a popup,
        // finish prints that earlier one instead.
        run.op.message("ERASE FAILED", "At least one Sector didn't erase");
        Disconnect(run.app);
        return 1;
    }
    // The status is asked for again, because the erase has changed it.
    printStatus(CheckStatus(run.app, run.op));
    Disconnect(run.app);
    return 0;
}

// The order matters: the idle test comes before the identity is read, the trigger and LED checks
// follow, and Arm comes last, so every refusal happens before the instrument is armed.
int runArm(Run& run, const LinkOptions& o)
{
    const int first = connect(run, o);
    if (first < 0)
        return 1;
    if (!idle(first)) {
        notIdle("arm", first);
        return 1;
    }
    if (!readIdentity(run))
        return 1;
    // This is tested after readIdentity has succeeded. Using fail() makes this the reason printed,
    // even when popups are already held.
    if (run.app.triggerInvalid) {
        run.op.fail("Can Not Arm", "Fix Trigger Setting");
        return 1;
    }
    // Reading the identity takes time in which the instrument may have changed state, so the
    // status is asked for once more.
    const int status = CheckStatus(run.app, run.op);
    if (!idle(status)) {
        if (status >= 0)
            notIdle("arm", status);
        return 1;
    }
    // The arm button's LED check: an LED its sensors do not see reports all its
    // coordinates equal. Nobody is there to answer the question, so the answer is
    // the flag's.
    const DeviceType type = run.info.deviceType;
    std::array<double, MaxLivePositions> values{};
    int count = 0;
    getPoints(run.app, run.op, count, values);
    if (const int errors = session::ledErrorCount(profileOf(type), values); errors != 0) {
        // A second operator carries the flag's answer, so the answer run.op gives to other
        // questions is untouched. Its confirm prints at once, so it needs no finish.
        CliOperator asker(o.ignoreLedErrors);
        if (!asker.confirm(session::connecttext::LedErrorsTitle, session::ledErrorQuestion(errors))) {
            Disconnect(run.app);
            return 1;
        }
    }
    // "--linear 5000 --post 2000" gives linear with stopMs 5000 and postMs 2000. Without either
    // option the buffer is circular, stopMs is 0 and postMs comes from the configuration. An
    // explicit 0 counts as given, since only a negative value means absent.
    ArmSettings settings;
    settings.linear = o.linearMs >= 0;
    settings.stopMs = settings.linear ? o.linearMs : 0;
    settings.postMs = o.postMs >= 0 ? o.postMs : run.config.dataAfterTrigger;
    if (Arm(run.app, run.op, settings, type) != 0) {
        Disconnect(run.app);
        return 1;
    }
    printStatus(CheckStatus(run.app, run.op));
    Disconnect(run.app);
    return 0;
}

// The shared course of disarm and trigger: connect, send one command, print the status that
// results. There is no idle test, since these commands are meant for an instrument that is armed
// or recording.
int runSimple(Run& run, const LinkOptions& o, int (*command)(AppState&, Operator&))
{
    if (connect(run, o) < 0)
        return 1;
    const int result = command(run.app, run.op);
    if (result != 0)
        return 1;
    printStatus(CheckStatus(run.app, run.op));
    Disconnect(run.app);
    return 0;
}

// The status timer's watch over a recording, until the instrument holds it (3).
// As for the timer, a reply that gives no valid status is passed over and the
// next poll asks again; a lost link ends the wait.
int runWait(Run& run, const LinkOptions& o)
{
    int status = connect(run, o);
    if (status < 0)
        return 1;
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the limit right when the system time is changed. With a timeout of 0
    // the deadline is already past, which is why the loop tests timeoutS first.
    const auto deadline = Clock::now() + std::chrono::duration<double>(o.timeoutS);
    int recording = status;  // the last valid status while it records
    // Only 1 (armed) and 2 (collecting) keep the loop going. An instrument that already holds a
    // recording on connecting skips it and succeeds at once.
    while (recording == 1 || recording == 2) {
        // The limit is tested before each pause, so the wait can overrun it by about one pause and
        // one status request.
        if (o.timeoutS > 0 && Clock::now() >= deadline) {
            std::fprintf(stderr, "wait: no recording stored within %g s (status %d: %s)\n", o.timeoutS, recording,
                         std::string(statusBoxText(recording)).c_str());
            Disconnect(run.app);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = CheckStatus(run.app, run.op);
        // With the session still open, recording keeps its last valid value and the loop goes on,
        // back through the deadline test, so unreadable replies cannot outlast the timeout. With
        // the session gone, -1 is stored and ends the loop.
        if (status == -1 && run.app.instrumentSession)
            continue;
        recording = status;
    }
    if (status < 0)
        return 1;
    // A sequence such as 1, 1, 0 ends here: the instrument stopped being armed without storing a
    // recording, so the wait fails rather than going on.
    if (status != 3) {
        std::fprintf(stderr, "wait: the Torvan is not recording (status %d: %s)\n", status,
                     std::string(statusBoxText(status)).c_str());
        Disconnect(run.app);
        return 1;
    }
    printStatus(status);
    Disconnect(run.app);
    return 0;
}

using Runner = int (*)(Run&, const LinkOptions&);

// Registers a subcommand and binds its link options to the fields of *options. The caller may add
// further options to the returned subcommand, bound to the same object.
CLI::App* addCommand(CLI::App& app, Context& context, const char* name, const char* help, const char* example,
                     const std::shared_ptr<LinkOptions>& options, Runner runner)
{
    CLI::App* sub = app.add_subcommand(name, help);
    sub->footer(std::string("Example: ") + example);
    addLinkOptions(sub, *options);
    // The parser writes through references into *options after this function has returned; the
    // shared pointer held by the callback keeps the object alive until then. The context is held
    // by reference, so it must outlive the parsing.
    sub->callback([&context, options, runner] {
        // A callback returns nothing, so the exit status travels through the context.
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return runner(run, *options); });
    });
    return sub;
}

}  // namespace

void registerDeviceCommands(CLI::App& app, Context& context)
{
    // The pointer is kept in a variable because --json is bound to it below; commands without
    // options of their own pass a temporary.
    auto info = std::make_shared<LinkOptions>();
    CLI::App* infoCmd = addCommand(app, context, "info",
                                   "connect, read the identity and the recorded span, print key: value lines",
                                   "torvan-cli info --address 192.168.1.90 --json", info, runInfo);
    infoCmd->add_flag("--json", info->json, "print one JSON object instead");

    addCommand(app, context, "status", "print the instrument's recording status (0 idle erased, 1 armed, "
                                       "2 collecting post-trigger data, 3 idle with a recording)",
               "torvan-cli status --serial /dev/ttyUSB0", std::make_shared<LinkOptions>(), runStatus);
    addCommand(app, context, "erase", "erase the instrument's memory, with progress",
               "torvan-cli erase --address 192.168.1.90", std::make_shared<LinkOptions>(), runErase);

    auto arm = std::make_shared<LinkOptions>();
    CLI::App* armCmd = addCommand(app, context, "arm", "arm the instrument (circular buffer unless --linear)",
                                  "torvan-cli arm --address 192.168.1.90 --linear 5000 --post 2000", arm, runArm);
    // Refusing negative numbers keeps -1 free to mean "not given", both here and for --post.
    armCmd->add_option("--linear", arm->linearMs, "linear buffer: ms to record after arming")
        ->check(CLI::NonNegativeNumber);
    armCmd->add_option("--post", arm->postMs,
                       "ms to record after the trigger (default: \"Data After Trigger\" of the configuration)")
        ->check(CLI::NonNegativeNumber);
    armCmd->add_flag("--ignore-led-errors", arm->ignoreLedErrors,
                     "arm even when LEDs report error codes (the window's \"LED errors detected!\" question, "
                     "answered yes)");

    auto wait = std::make_shared<LinkOptions>();
    CLI::App* waitCmd =
        addCommand(app, context, "wait",
                   "wait while the instrument is armed or recording, until it holds its recording (status 3); "
                   "exit 1 when it is not recording or the time runs out",
                   "torvan-cli wait --address 192.168.1.90 --timeout 600", wait, runWait);
    // Zero is refused on the command line, so the 0 that means "no limit" can only come from
    // leaving the option out.
    waitCmd->add_option("--timeout", wait->timeoutS, "seconds to wait at most (default: as long as it takes)")
        ->check(CLI::PositiveNumber);

    // A lambda without captures converts to the plain function pointer Runner, so the command to
    // send is named inside it.
    addCommand(app, context, "disarm", "disarm the instrument", "torvan-cli disarm --address 192.168.1.90",
               std::make_shared<LinkOptions>(),
               [](Run& run, const LinkOptions& o) { return runSimple(run, o, Disarm); });
    addCommand(app, context, "trigger", "trigger the armed instrument from the PC",
               "torvan-cli trigger --address 192.168.1.90", std::make_shared<LinkOptions>(),
               [](Run& run, const LinkOptions& o) { return runSimple(run, o, Trigger); });
}

}  // namespace torvan::cli
