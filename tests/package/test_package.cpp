// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a lab would get it: built by CPack from the install
// rules, unpacked anywhere, and its programs run from there.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/Version.h"
#include "cli/CliTestSupport.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

using Ran = torvan::clitest::CliResult;

// Default arguments are evaluated at each call, so a call without a folder runs in the folder that
// is current at that moment, with the environment the test itself was given.
Ran run(const QString& program, const QStringList& args, const fs::path& folder = fs::current_path(),
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return torvan::clitest::runProgram(program, args, folder, 180000, env);
}

using torvan::clitest::readBytes;

// The flags `torvan-cli COMMAND --help` lists.
std::set<std::string> helpFlags(const fs::path& cli, const std::string& command)
{
    // The exit code is not looked at here. If the help fails, the set comes back empty or too
    // small, and the caller's size check reports it.
    const Ran help = run(QString::fromStdString(cli.string()), {QString::fromStdString(command), "--help"});
    std::set<std::string> flags;
    // An option's own line: indented, its short name and a comma perhaps, then the flag.
    const std::regex flag("^ +(-[a-zA-Z],)?(--[a-z][a-z-]*)");
    // For a line such as "  -h,--help  Print", group 1 takes "-h," and group 2 takes "--help", and
    // just group 2 is kept. A flag mentioned inside a description does not match, because only
    // spaces and a short name may come before it.
    std::istringstream lines(help.out);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, flag))
            flags.insert(m[2]);
    return flags;
}

// Building a package is slow, so the suite does it once and the tests share the unpacked tree
// through the static members. Tests that write must stay beside "root" in the shared folder, as
// the others compare the contents of "root".
class Package : public ::testing::Test {
protected:
    // The steps depend on each other: build, find the package, unpack. A failed ASSERT returns at
    // once, so when the build fails or yields no .deb, deb_ stays null and SetUp skips the tests.
    static void SetUpTestSuite()
    {
        folder_ = new fs::path(torvan::testing::freshTestFolder("torvan_package_"));
        // The install rules copy programs that are already built, so the build folder must be
        // complete before this runs. "-B" sends the result to our own folder instead of the build
        // tree, where an older package could be picked up.
        const Ran made = run(TORVAN_CPACK, {"-G", "DEB", "--config", TORVAN_BUILD_DIR "/CPackConfig.cmake", "-B",
                                            QString::fromStdString((*folder_ / "out").string())});
        ASSERT_EQ(made.exitCode, 0) << made;
        // CPack also leaves its working files in the output folder, so the package is recognised
        // by its extension and not by being the only entry.
        for (const auto& e : fs::directory_iterator(*folder_ / "out"))
            if (e.path().extension() == ".deb")
                deb_ = new fs::path(e.path());
        ASSERT_NE(deb_, nullptr) << made;
        // "-x" just extracts the files: nothing is installed, no maintainer script runs and no
        // root rights are needed. Dependencies are not checked either, so the machine must already
        // have the libraries the programs load.
        const Ran unpacked = run("dpkg-deb", {"-x", QString::fromStdString(deb_->string()),
                                              QString::fromStdString((*folder_ / "root").string())});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked;
    }
    static void TearDownTestSuite()
    {
        // With an error code, remove_all reports a failure instead of throwing, so a file that
        // cannot be deleted does not turn into a failure of the suite.
        std::error_code ec;
        fs::remove_all(*folder_, ec);
        delete folder_;
        delete deb_;
    }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so root() and field() are not used
        // without a package and the log shows one real failure instead of many that follow from
        // it.
        if (!deb_)
            GTEST_SKIP() << "no package was built (see the first failure)";
    }

    static fs::path root() { return *folder_ / "root"; }
    static QString program(const char* name) { return QString::fromStdString((root() / "usr/bin" / name).string()); }
    // Asked for a single field, dpkg-deb prints the bare value and a newline, without the field's
    // name. That is why the tests compare with "torvan\n" and not with "Package: torvan".
    static std::string field(const char* name)
    {
        return run("dpkg-deb", {"-f", QString::fromStdString(deb_->string()), name}).out;
    }

    static fs::path* folder_;
    static fs::path* deb_;
};

fs::path* Package::folder_ = nullptr;
fs::path* Package::deb_ = nullptr;

TEST_F(Package, NamesItselfAndTheDebianPackagesItNeeds)
{
    EXPECT_EQ(field("Package"), "torvan\n");
    // The comparison is exact, so a Debian revision such as "-1" after the version would fail
    // here.
    EXPECT_EQ(field("Version"), std::string(torvan::Version) + "\n");
    EXPECT_EQ(field("Section"), "science\n");
    // Searching for substrings leaves order and version limits free. It also accepts renamed
    // library packages: "libqt6core6" is found in "libqt6core6t64".
    const std::string depends = field("Depends");
    for (const char* p : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6serialport6",
                          "libqcustomplot2.1-qt6", "libinih1", "libstdc++6", "libc6",
                          "qt6-qpa-plugins"})
        EXPECT_NE(depends.find(p), std::string::npos) << p << " in " << depends;
    EXPECT_NE(field("Description").find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_NE(readBytes(root() / "usr/share/doc/torvan/copyright").find("License: GPL-3.0-or-later"), std::string::npos);
}

TEST_F(Package, HoldsTheProgramsTemplatesDesktopEntryIconsManPagesAndCompletion)
{
    // The paths have no leading slash on purpose: joining an absolute path to root() would drop
    // root() and test the files of the machine instead.
    for (const char* f : {"usr/bin/torvan", "usr/bin/torvan-cli", "usr/bin/torvan-sim",
                          "usr/share/applications/torvan.desktop", "usr/share/icons/hicolor/scalable/apps/torvan.svg",
                          "usr/share/man/man1/torvan.1", "usr/share/man/man1/torvan-cli.1",
                          "usr/share/man/man1/torvan-sim.1", "usr/share/bash-completion/completions/torvan-cli"})
        EXPECT_TRUE(fs::is_regular_file(root() / f)) << f;
    for (const char* f : {"Torvan_6_0.ini", "isotestobject.txt", "reinit.txt"})
        EXPECT_EQ(readBytes(root() / "usr/share/torvan/templates" / f), readBytes(fs::path(TORVAN_SOURCE_DIR) / "templates" / f))
            << f;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string png = readBytes(root() / "usr/share/icons/hicolor" /
                                      (std::to_string(size) + "x" + std::to_string(size)) / "apps/torvan.png");
        // The highest byte read below is 20 + 3 = 23, so the size has to be checked first, and
        // fatally.
        ASSERT_GT(png.size(), 24u) << size;
        // Byte 0 of a PNG file is the non-text byte 0x89, so the letters start at byte 1.
        EXPECT_EQ(png.substr(1, 3), "PNG") << size;
        // The width and height of the image header, big-endian.
        const auto dimension = [&](std::size_t at) {
            // The casts matter where char is signed: the low byte of 128 is 0x80, which would
            // otherwise become -128. For 256 the bytes are 00 00 01 00, and 1 << 8 gives 256.
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width
        // starts at 16 and the height at 20.
        EXPECT_EQ(dimension(16), size);
        EXPECT_EQ(dimension(20), size);
    }
    // Each man page is the program's own --help, under its own name.
    for (const char* name : {"torvan", "torvan-cli", "torvan-sim"}) {
        const std::string page = readBytes(root() / "usr/share/man/man1" / (std::string(name) + ".1"));
        EXPECT_NE(page.find(".SH DESCRIPTION"), std::string::npos) << name;
        EXPECT_NE(page.find(torvan::Version), std::string::npos) << name;
    }
    const Ran validated = run("desktop-file-validate", {QString::fromStdString(
                                                           (root() / "usr/share/applications/torvan.desktop").string())});
    // The validator can print warnings or hints and still exit with 0, so both output streams must
    // be empty as well.
    EXPECT_EQ(validated.exitCode, 0) << validated;
    EXPECT_EQ(validated.out + validated.err, "") << "no warning either";
}

TEST_F(Package, TheUnpackedProgramsRunAndGiveTheirVersion)
{
    const std::string version = torvan::Version;
    Ran r = run(program("torvan-cli"), {"--version"});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "torvan-cli " + version + "\n");
    r = run(program("torvan-sim"), {"--version"});
    EXPECT_EQ(r.out, "torvan-sim " + version + "\n") << r;
    r = run(program("torvan-sim"), {"--help"});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_NE(r.out.find("--address"), std::string::npos) << r;

    // Qt's offscreen platform lets the window program start on a build machine without a display
    // server.
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    r = run(program("torvan"), {"--version"}, fs::current_path(), offscreen);
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "torvan " + version + "\n");
    // Usage without opening the window, also where there is no display at all.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    // All three variables have to go: any of them could still lead Qt to a platform that works,
    // and the test would no longer show that the help needs no display.
    noDisplay.remove("DISPLAY");
    noDisplay.remove("WAYLAND_DISPLAY");
    noDisplay.remove("QT_QPA_PLATFORM");
    r = run(program("torvan"), {"--help"}, fs::current_path(), noDisplay);
    EXPECT_EQ(r.exitCode, 0) << r;
    // rfind with position 0 tests for a prefix: it can match only at the very start and gives npos
    // otherwise.
    EXPECT_EQ(r.out.rfind("Usage: torvan", 0), 0u) << r;
    for (const char* f : {"Torvan_6_0.ini", "MultipleNICs.ini", "reinit.txt", "isotestobject.txt"})
        EXPECT_NE(r.out.find(f), std::string::npos) << f;
    // An unknown flag is a usage error with its own exit code, 2, apart from the 1 of a failed
    // conversion further down. Standard output stays empty so that a script reading it gets no
    // stray text.
    r = run(program("torvan"), {"--frobnicate"}, fs::current_path(), offscreen);
    EXPECT_EQ(r.exitCode, 2) << r;
    EXPECT_EQ(r.out, "");
}

// The unpacked programs find their templates wherever the package was unpacked:
// a first run without a configuration fills the user's folder and says where.
TEST_F(Package, AFirstRunFillsTheUsersConfigurationFolderFromTheTemplates)
{
    const fs::path work = *folder_ / "work";
    // Only "work" is created below. "home" is left missing so that the program has to create the
    // whole path to its configuration itself.
    const fs::path home = *folder_ / "home";
    fs::create_directories(work);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    // This folder does not exist, so templates of a Torvan installed on the machine cannot be
    // found by way of the data folders and hide a failure to find the unpacked ones.
    env.insert("XDG_DATA_DIRS", QString::fromStdString((*folder_ / "no-data").string()));
    const fs::path user = home / ".config/torvan";

    // T1.CSV is missing on purpose: the command ends quickly with 1, but only after the
    // configuration was set up, so both messages appear in one run.
    Ran r = run(program("torvan-cli"), {"convert", "T1.CSV", "T1.DAT"}, work, env);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Configuration Created: "), std::string::npos) << r;
    EXPECT_NE(r.err.find(user.string()), std::string::npos) << r;
    EXPECT_NE(r.err.find("Error: No such file: T1.CSV\n"), std::string::npos) << r;
    for (const char* f : {"Torvan_6_0.ini", "isotestobject.txt", "reinit.txt"})
        EXPECT_EQ(readBytes(user / f), readBytes(root() / "usr/share/torvan/templates" / f)) << f;

    // The same home is used again. Comparing the whole error output, not just searching it, proves
    // that the message about a created configuration is gone.
    r = run(program("torvan-cli"), {"convert", "T1.CSV", "T1.DAT"}, work, env);
    EXPECT_EQ(r.err, "Error: No such file: T1.CSV\n") << "created once";
}

// The completion offers every command and, for each, every flag its --help lists.
TEST_F(Package, TheBashCompletionKnowsEveryCommandAndFlag)
{
    const fs::path completion = root() / "usr/share/bash-completion/completions/torvan-cli";
    const fs::path cli = root() / "usr/bin/torvan-cli";
    // Plays the part of bash: it sets the variables a completion function reads, calls the
    // function directly and prints one candidate per line. For "torvan-cli ''" COMP_WORDS has two
    // entries, so COMP_CWORD is 1, the empty word being completed.
    const auto complete = [&](const std::string& words) {
        std::ostringstream script;
        script << "source /usr/share/bash-completion/bash_completion; source '" << completion.string() << "'; "
               << "COMP_WORDS=(" << words << "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
               << "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; _torvan_cli; "
               << "printf '%s\\n' \"${COMPREPLY[@]}\"";
        return run("bash", {"-c", QString::fromStdString(script.str())});
    };
    Ran top = complete("torvan-cli ''");
    ASSERT_EQ(top.exitCode, 0) << top;
    const Ran help = run(QString::fromStdString(cli.string()), {"--help"});
    std::set<std::string> commands;
    // If the heading is missing, find gives npos and substr throws, which fails the test. The
    // first getline then drops the heading line itself.
    std::istringstream lines(help.out.substr(help.out.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    // Command lines are indented by two spaces, wrapped descriptions by more. In "  convert  Text"
    // the name starts at 2 and the next space is at 9, so 9 - 2 = 7 characters are taken. Without
    // a later space the count is huge and substr stops at the end of the line.
    while (std::getline(lines, line))
        if (line.size() > 2 && line[0] == ' ' && line[2] != ' ')
            commands.insert(line.substr(2, line.find(' ', 2) - 2));
    // Guards the loop below, which would pass without checking anything if the help were parsed
    // wrongly and gave no commands.
    ASSERT_GE(commands.size(), 11u) << help.out;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // The newline makes the end of the name count: a candidate that merely begins with the
        // command's name is not enough.
        EXPECT_NE(top.out.find(command + "\n"), std::string::npos) << top.out;
        const Ran flags = complete("torvan-cli " + command + " --");
        const std::set<std::string> wanted = helpFlags(cli, command);
        EXPECT_GT(wanted.size(), 1u) << "--help and the command's own";
        for (const std::string& flag : wanted)
            EXPECT_NE(flags.out.find(flag + "\n"), std::string::npos) << flag << " in\n" << flags.out;
    }
}

}  // namespace
