// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware loader against the simulated instrument over TCP on loopback, with
// real firmware files in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "SimRig.h"
#include "device/Loader.h"

using namespace torvan;
using torvan::testing::SimRig;

namespace {

// The real link with a record of what went through it.
class RecordingLink : public Link {
public:
    // Takes over the real link; every call is passed on to it, and the recorded ones are noted
    // first.
    explicit RecordingLink(std::unique_ptr<Link> inner) : inner_(std::move(inner)) {}
    int write(std::string_view bytes) override
    {
        // Noted before the call goes on, so a write that fails still counts. One entry per call
        // keeps the boundaries between writes visible, which the tests on unit sizes rely on.
        writes.emplace_back(bytes);
        return inner_->write(bytes);
    }
    int readLine(std::string& out, std::size_t maxBytes) override
    {
        // Counts attempts, including reads that fail or time out. Raw reads are forwarded without
        // being counted.
        ++reads;
        return inner_->readLine(out, maxBytes);
    }
    int readRaw(char* buffer, std::size_t n, std::size_t& got) override { return inner_->readRaw(buffer, n, got); }
    void setTimeoutMs(int ms) override
    {
        timeouts.push_back(ms);
        inner_->setTimeoutMs(ms);
    }
    int timeoutMs() const override { return inner_->timeoutMs(); }
    void clear() override { inner_->clear(); }
    void close() override { inner_->close(); }

    // Holds the exact bytes of each write in order, line ends included.
    std::vector<std::string> writes;
    std::vector<int> timeouts;
    int reads = 0;

private:
    std::unique_ptr<Link> inner_;
};

// A temporary folder that lives as long as the object. The random number in its name keeps test
// runs from sharing files, and the destructor removes everything below it.
struct Folder {
    std::filesystem::path path;
    Folder()
    {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("torvan-loader-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~Folder()
    {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps CR LF and LF exactly as given. The stream is a temporary, so the file
        // is flushed and closed by the end of this statement, before the path is handed out.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

// Builds n distinct lines of 14 bytes each (for n up to 9000), short enough that one line is one
// unit. For i = 0 the line is ":10100000FFEE" plus a line feed.
std::string numberedLines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += ":10" + std::to_string(1000 + i) + "00FFEE\n";
    return s;
}

// The window's side of the loader: the arm push-button and timer calls, LOADERMSG.
struct LoaderRig : SimRig {
    // Backs both timer hooks: the loader reads and changes this flag, and a test can set it before
    // run() to choose the starting state.
    bool timerOn = true;
    std::vector<int> manualArm;
    std::vector<bool> loaderMsg;
    // Not owned: it points into app.instrumentSession. It is null until connectRecorded() succeeds
    // and dangles once the session is dropped, so don't read it after a lost connection.
    RecordingLink* link = nullptr;
    LoaderHooks hooks;
    LoaderTiming timing;

    // The number becomes the last part of a loopback address; the other constructor takes the
    // whole address.
    explicit LoaderRig(int n, const std::function<void(sim::SimulatorOptions&)>& configure = {})
        : LoaderRig("127.0.0." + std::to_string(n), configure)
    {
    }
    explicit LoaderRig(const std::string& address, const std::function<void(sim::SimulatorOptions&)>& configure = {})
        : SimRig(address, [&](sim::SimulatorOptions& o) {
              // Set before configure runs, so a test can still override it.
              o.loaderIdleMs = 60;
              if (configure)
                  configure(o);
          })
    {
        // The hooks capture this, so a rig must stay where it was built and not be copied or
        // moved.
        hooks.manualArmCtrl = [this](int enable) {
            manualArm.push_back(enable);
            return 0;
        };
        hooks.timerEnabled = [this] { return timerOn; };
        hooks.setTimerEnabled = [this](bool on) { timerOn = on; };
        hooks.showLoaderMessage = [this](bool shown) { loaderMsg.push_back(shown); };
        // Shortens the wait for the instrument's final answer from the default of 500000 ms; a
        // test that wants the real waits has to reset timing.
        timing.processTimeoutMs = 5000;
    }

    ::testing::AssertionResult connectRecorded()
    {
        auto ok = connectTcp();
        if (!ok)
            return ok;
        // Wrapping happens only after the connection is up, so the records start empty and hold
        // none of the connection's own traffic.
        auto wrapped = std::make_unique<RecordingLink>(std::move(app.instrumentSession));
        link = wrapped.get();
        app.instrumentSession = std::move(wrapped);
        return ::testing::AssertionSuccess();
    }

    // Returns -1 when no usable file was picked. Refused loads, silence and a lost connection
    // still return 0, so tests must look at the messages to tell success from failure.
    int run() { return Loader(app, op, hooks, timing); }
};

}  // namespace

// The line feed counts towards the 253. With 252 characters it just fits, with 253 it spills into
// a unit of 1, and 299 plus the line feed is 300, cut into 253 and 47.
TEST(FirmwareUnits, LinesAreCutInto253CharacterUnitsWithOneLineFeed)
{
    Folder dir;
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"short lines", "abc\nde\n", {4, 3}},
        {"CR LF becomes LF", "abc\r\nde\r\n", {4, 3}},
        {"last line without a line end", "abc\nde", {4, 2}},
        {"252 characters and the line feed are one unit", std::string(252, 'x') + "\n", {253}},
        {"253 characters leave the line feed to a unit of its own", std::string(253, 'x') + "\n", {253, 1}},
        {"a line of 300 characters is two units", std::string(299, 'x') + "\n", {253, 47}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        FirmwareUnits units(dir.write("f.ldr", c.bytes));
        ASSERT_TRUE(units.isOpen());
        std::vector<std::size_t> got;
        std::string unit;
        std::string joined;
        while (units.next(unit)) {
            got.push_back(unit.size());
            joined += unit;
        }
        EXPECT_EQ(got, c.sizes) << c.name;
        // Rewinding reads the same units again.
        units.rewind();
        std::size_t again = 0;
        while (units.next(unit))
            ++again;
        EXPECT_EQ(again, c.sizes.size()) << c.name;
        // Cases with a CR are left out because the units drop it: "abc\r\nde\r\n" comes back two
        // bytes shorter than the file.
        if (c.bytes.find('\r') == std::string::npos) {
            EXPECT_EQ(joined, c.bytes) << c.name;
        }
    }
}

TEST(Loader, ThousandLinesMoveTheProgressInStepsAndLoad)
{
    LoaderRig r(171);
    ASSERT_TRUE(r.connectRecorded());
    Folder dir;
    const std::string file = dir.write("new.ldr", numberedLines(1000));
    // The operator's answers are queued before run(), since the loader asks for them while it
    // runs.
    r.op.expectFile(file, std::string(loadertext::DialogTitle));
    r.op.expectMessage("File Loader");

    EXPECT_EQ(r.run(), 0);

    ASSERT_EQ(r.op.fileRequests().size(), 1u);
    EXPECT_EQ(r.op.fileRequests()[0].defaultFileSpec, "*.ldr");
    EXPECT_EQ(r.op.fileRequests()[0].fileTypeList, "*.ldr");
    EXPECT_FALSE(r.op.fileRequests()[0].save);
    ASSERT_EQ(r.op.progressTitles(), std::vector<std::string>{"File Upload Status"});
    const auto& p = r.op.progressValues();
    ASSERT_EQ(p.size(), 1000u);
    // One value is recorded per unit, a percentage rounded down: after 9 of 1000 units it is 900 /
    // 1000 = 0, after 10 it is 1, and after 999 still 99. Only the last unit gives 100.
    EXPECT_EQ(p[8], 0);
    EXPECT_EQ(p[9], 1);
    EXPECT_EQ(p[998], 99);
    EXPECT_EQ(p[999], 100);
    EXPECT_FALSE(r.op.progressIsOpen());

    // The loader command, then the file exactly as read, unframed.
    ASSERT_EQ(r.link->writes.size(), 1001u);
    // The characters of "LOADER#" add up to 474, and 474 modulo 256 is 218.
    EXPECT_EQ(r.link->writes[0], "LOADER#218\r\n");
    EXPECT_EQ(r.link->writes[1], ":10100000FFEE\n");
    const auto lines = r.sim.loaderLines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[999], ":10199900FFEE\n");

    // One reply to the command, the answer after 500 s at most, then LOADER_DONE ends the drain.
    EXPECT_EQ(r.link->reads, 3);
    // The timeout is raised for the long wait, here to the rig's 5000 ms, and then put back to
    // 2000 ms so later commands don't inherit it.
    EXPECT_EQ(r.link->timeouts, (std::vector<int>{5000, 2000}));
    EXPECT_EQ(r.app.instrumentSession->timeoutMs(), 2000);
    ASSERT_EQ(r.op.messages().size(), 1u);
    EXPECT_EQ(r.op.messages()[0].text, loadertext::LoadedOk);
    EXPECT_EQ(r.loaderMsg, (std::vector<bool>{true, false}));
    // 0 disables the arm button at the start and 1 enables it again at the end.
    EXPECT_EQ(r.manualArm, (std::vector<int>{0, 1}));
    EXPECT_TRUE(r.timerOn);
}

TEST(Loader, PausesAfterEachUnitThroughTheOperatorsWait)
{
    LoaderRig r("127.0.19.200");
    ASSERT_TRUE(r.connectRecorded());
    r.timing.unitPauseMs = 3;
    Folder dir;
    r.op.expectFile(dir.write("a.ldr", numberedLines(5)));
    r.op.expectMessage("File Loader");
    // How many writes had gone out at each pause: one after every unit, no other.
    std::vector<std::size_t> writtenAtPause;
    // Runs during each pause, so the count shows what had been sent by then. The first pause
    // already sees 2 writes: the command and the first unit.
    r.op.onProcessEvents = [&] { writtenAtPause.push_back(r.link->writes.size()); };
    EXPECT_EQ(r.run(), 0);
    // Five pauses of 3 ms each, one per unit.
    EXPECT_EQ(r.op.waits(), std::vector<int>(5, 3));
    EXPECT_EQ(writtenAtPause, (std::vector<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(r.sim.loaderLines().size(), 5u);
    EXPECT_EQ(r.op.messages().at(0).text, loadertext::LoadedOk);
}

TEST(Loader, WaitsUpTo500SecondsForTheInstrument)
{
    LoaderRig r(172, [](sim::SimulatorOptions& o) { o.loaderProcessDelayMs = 200; });
    ASSERT_TRUE(r.connectRecorded());
    // Also discards the 5000 ms set by the rig. The simulated instrument answers after about 200
    // ms, so the 500 s are only an upper limit.
    r.timing = LoaderTiming{};  // the real waits
    Folder dir;
    r.op.expectFile(dir.write("a.ldr", numberedLines(3)));
    r.op.expectMessage("File Loader");
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.link->timeouts, (std::vector<int>{500000, 2000}));
    EXPECT_EQ(r.op.messages().at(0).text, loadertext::LoadedOk);
}

TEST(Loader, EmptyFileStillSendsTheCommandAndGoesStraightToTheWait)
{
    LoaderRig r(173);
    ASSERT_TRUE(r.connectRecorded());
    Folder dir;
    r.op.expectFile(dir.write("empty.ldr", ""));
    r.op.expectMessage("File Loader");
    EXPECT_EQ(r.run(), 0);
    // With no units to send, the command is the only write and no progress value is recorded.
    EXPECT_EQ(r.link->writes, std::vector<std::string>{"LOADER#218\r\n"});
    EXPECT_TRUE(r.op.progressValues().empty());
    EXPECT_EQ(r.loaderMsg, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.sim.commandCount("LOADER"), 1);
    // The simulated instrument refuses an empty program.
    ASSERT_EQ(r.op.messages().size(), 1u);
    EXPECT_NE(r.op.messages()[0].text.find("  New Program Not Loaded"), std::string::npos);
}

TEST(Loader, FailedAnswerIsShownInFullFollowedByNotLoaded)
{
    LoaderRig r(174, [](sim::SimulatorOptions& o) { o.loaderFails = true; });
    ASSERT_TRUE(r.connectRecorded());
    Folder dir;
    r.op.expectFile(dir.write("bad.ldr", numberedLines(20)));
    r.op.expectMessage("File Loader");
    EXPECT_EQ(r.run(), 0);
    ASSERT_EQ(r.op.messages().size(), 1u);
    // The instrument's whole reply line comes first, name and checksum included, and the loader's
    // own text is appended to it.
    EXPECT_EQ(r.op.messages()[0].text, sim::frameLine("LOADER", {"Program check failed"}) + "  New Program Not Loaded");
    EXPECT_EQ(r.manualArm, (std::vector<int>{0, 1}));
}

TEST(Loader, LongLineGoesOutAsTwoWrites)
{
    LoaderRig r(175);
    ASSERT_TRUE(r.connectRecorded());
    Folder dir;
    const std::string line(299, 'A');
    r.op.expectFile(dir.write("long.ldr", line + "\n"));
    r.op.expectMessage("File Loader");
    EXPECT_EQ(r.run(), 0);
    ASSERT_EQ(r.link->writes.size(), 3u);
    EXPECT_EQ(r.link->writes[1], std::string(253, 'A'));
    EXPECT_EQ(r.link->writes[2], std::string(46, 'A') + "\n");
    // Progress counts units and not lines: this single line is two units, giving 1 of 2 = 50 and 2
    // of 2 = 100.
    EXPECT_EQ(r.op.progressValues(), (std::vector<int>{50, 100}));
    // The instrument sees the line whole.
    EXPECT_EQ(r.sim.loaderLines(), std::vector<std::string>{line + "\n"});
}

TEST(Loader, CancellingTheDialogRestoresTheTimerAndTheArmButton)
{
    for (const bool timerBefore : {true, false}) {
        // No value stands for a cancelled dialog; "a.ld" is a name without the full .ldr ending.
        // Both must end the same way, whether the timer was on or off before.
        for (const std::optional<std::string>& answer : {std::optional<std::string>{}, std::optional<std::string>{"a.ld"}}) {
            LoaderRig r(176);
            ASSERT_TRUE(r.connectRecorded());
            r.timerOn = timerBefore;
            r.op.expectFile(answer);
            EXPECT_EQ(r.run(), -1);
            // The timer returns to its earlier state and is not simply switched on: one that was
            // off stays off.
            EXPECT_EQ(r.timerOn, timerBefore);
            EXPECT_EQ(r.manualArm, (std::vector<int>{0, 1}));
            EXPECT_TRUE(r.link->writes.empty());
            EXPECT_TRUE(r.op.messages().empty());
            // Only firmware files can be picked.
            ASSERT_EQ(r.op.fileRequests().size(), 1u);
            EXPECT_EQ(r.op.fileRequests()[0].fileTypeList, "*.ldr");
            EXPECT_TRUE(r.op.fileRequests()[0].restrictToTypes);
        }
    }
}

TEST(Loader, NoAnswerToTheCommandSendsNothing)
{
    // Not connected at all, and an instrument that stays silent.
    {
        // This rig never connects, so r.link is still null and must not be used in this block.
        LoaderRig r(177);
        Folder dir;
        r.op.expectFile(dir.write("a.ldr", numberedLines(5)));
        r.op.expectMessage("Error");
        EXPECT_EQ(r.run(), 0);
        EXPECT_EQ(r.op.messages().at(0).text, loadertext::NoAnswer);
    }
    {
        LoaderRig r(178);
        ASSERT_TRUE(r.connectRecorded());
        r.sim.injectFault(torvan::testing::fault(sim::FaultKind::Silence, "LOADER"));
        Folder dir;
        r.op.expectFile(dir.write("a.ldr", numberedLines(5)));
        r.op.expectMessage("Error");
        EXPECT_EQ(r.run(), 0);
        EXPECT_EQ(r.op.messages().at(0).text, loadertext::NoAnswer);
        // The units wait for the reply to the command, so after silence nothing follows it and no
        // progress window is opened.
        EXPECT_EQ(r.link->writes, std::vector<std::string>{"LOADER#218\r\n"});
        EXPECT_TRUE(r.op.progressTitles().empty());
        EXPECT_EQ(r.manualArm, (std::vector<int>{0, 1}));
        EXPECT_TRUE(r.timerOn);
    }
}

TEST(Loader, LostConnectionIsReportedOnceAndNeverAsASuccess)
{
    LoaderRig r(179);
    ASSERT_TRUE(r.connectRecorded());
    // The connection is closed when the LOADER command arrives, before any unit can be
    // acknowledged.
    r.sim.injectFault(torvan::testing::fault(sim::FaultKind::CloseConnection, "LOADER"));
    Folder dir;
    r.op.expectFile(dir.write("a.ldr", numberedLines(5)));
    r.op.expectMessage(std::string(linktext::CommErrorTitle));
    EXPECT_EQ(r.run(), 0);
    ASSERT_EQ(r.op.messages().size(), 1u);
    EXPECT_EQ(r.op.messages()[0].text, linktext::LostText);
    // Dropping the session also destroys the recording link, so r.link is not read from here on.
    EXPECT_EQ(r.app.instrumentSession, nullptr);
    EXPECT_EQ(r.app.linkStatus, -1);
    // Nothing is left to re-enable on a closed link; the window shows it disconnected.
    EXPECT_EQ(r.manualArm, std::vector<int>{0});
    EXPECT_FALSE(r.timerOn);
}
