// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli convert onto a full disk: a small file system of its own (a tmpfs
// in a mount namespace made for the run) holds an earlier export; the new one
// does not fit. The command says so in the system's words and exits 1, the
// earlier file stays byte for byte and no temporary file is left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <filesystem>
#include <string>

#include "ExportRun.h"

using namespace torvan;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs `script` with sh in a mount namespace of its own; its standard output.
struct ShellResult {
    bool ran = false;
    int exitCode = -1;
    std::string out;
};
ShellResult inOwnMountNamespace(const std::string& script)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    QStringList args{"--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        args.prepend("--map-root-user");
    p.start("unshare", args + QStringList{"sh", "-c", QString::fromStdString(script)});
    ShellResult r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000))
        return r;
    r.ran = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return r;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(ExportDiskFull, TheSystemsReasonIsGivenAndTheEarlierFileStays)
{
    TempDir dir;
    const fs::path disk = dir.path() / "disk";
    fs::create_directories(disk);
    torvan::testing::writeCsvExport(dir.path() / "BIG.CSV", 20000, 100.0f);   // some 2 MB
    torvan::testing::writeCsvExport(dir.path() / "EARLIER.CSV", 50, 20.0f);  // some 5 kB
    const ShellResult probe =
        inOwnMountNamespace("mount -t tmpfs -o size=256k torvan-full " + quoted(disk.string()));
    if (!probe.ran || probe.exitCode != 0)
        GTEST_SKIP() << "no mount namespace with a small file system here: " << probe.out;

    // The checks are made inside the namespace, the only place the small disk exists.
    const std::string d = quoted(disk.string());
    const std::string script =
        "mount -t tmpfs -o size=256k torvan-full " + d + " || exit 90\n" +
        "cp " + quoted(dir.file("EARLIER.CSV")) + " " + d + "/T1.CSV || exit 91\n" +
        quoted(TORVAN_CLI) + " --config " + quoted(TORVAN_INI_TEMPLATE) + " convert " + quoted(dir.file("BIG.CSV")) +
        " " + d + "/T1.CSV 2>" + quoted(dir.file("stderr.txt")) + "\n" +
        "echo \"exit $?\"\n" +
        "cmp -s " + quoted(dir.file("EARLIER.CSV")) + " " + d + "/T1.CSV && echo same\n" +
        "ls -A " + d + "\n";
    const ShellResult r = inOwnMountNamespace(script);
    ASSERT_TRUE(r.ran);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "exit 1\nsame\nT1.CSV\n") << "exit status, earlier file, what the disk holds";
    EXPECT_EQ(torvan::testing::readBytes(dir.path() / "stderr.txt"), "ERROR: Export Failed: No space left on device\n");
}
