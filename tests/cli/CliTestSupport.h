// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the real torvan-cli program in a folder of its own and compares what it
// leaves there, file by file, byte by byte.

#include <gtest/gtest.h>

#include "sim/Simulator.h"
#include "support/TestFolder.h"
#include "support/FileBytes.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace torvan::clitest {

// A fresh folder per test, holding the configuration the program ships with.
class WorkFolder {
public:
    WorkFolder()
    {
        path_ = torvan::testing::freshTestFolder("torvan_cli_");
        for (const char* f : {"Torvan_6_0.ini", "isotestobject.txt"})
            std::filesystem::copy_file(std::filesystem::path(TORVAN_SOURCE_DIR) / "templates" / f, path_ / f);
    }
    ~WorkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // A sub-folder (created).
    std::filesystem::path sub(const std::string& name) const
    {
        std::filesystem::create_directories(path_ / name);
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

using torvan::testing::readBytes;

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::ostream& operator<<(std::ostream& os, const CliResult& r)
{
    return os << "exit " << r.exitCode << "\n--- stdout\n" << r.out << "--- stderr\n" << r.err;
}

// Runs a program with `args` in `folder`; standard input is closed.
inline CliResult runProgram(const QString& program, const QStringList& args, const std::filesystem::path& folder,
                            int timeoutMs = 60000,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(folder.string()));
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    CliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// A simulated instrument on `address` that holds a recording of -50 .. 2000 ms,
// at a hundred times real time, quiet.
inline sim::SimulatorOptions holding(const std::string& address, const std::string& type, const std::string& serial)
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.timeScale = 100.0;
    o.typeText = type;
    o.serialNumber = serial;
    o.status = 3;
    o.erased = false;
    o.recordStartMs = -50;
    o.recordStopMs = 2000;
    o.eraseSectors = 4;
    return o;
}

// torvan-cli in `folder`, which holds its Torvan_6_0.ini.
inline CliResult cli(const std::filesystem::path& folder, const QStringList& args)
{
    return runProgram(QString::fromLatin1(TORVAN_CLI), args, folder);
}

// Every file below `root`, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> treeBytes(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), root).generic_string()] = readBytes(e.path());
    return files;
}

// Same file names, same bytes; the first difference is named.
inline ::testing::AssertionResult sameTrees(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto left = treeBytes(a);
    const auto right = treeBytes(b);
    std::string names;
    for (const auto& [name, bytes] : left)
        names += " " + name;
    if (left.size() != right.size()) {
        std::string other;
        for (const auto& [name, bytes] : right)
            other += " " + name;
        return ::testing::AssertionFailure() << "files:" << names << " against" << other;
    }
    if (left.empty())
        return ::testing::AssertionFailure() << "no files in " << a;
    for (const auto& [name, bytes] : left) {
        const auto it = right.find(name);
        if (it == right.end())
            return ::testing::AssertionFailure() << name << " is missing beside" << names;
        if (it->second != bytes) {
            std::size_t at = 0;
            while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at])
                ++at;
            const std::size_t from = at > 40 ? at - 40 : 0;
            return ::testing::AssertionFailure()
                   << name << " differs at byte " << at << " (sizes " << bytes.size() << ", " << it->second.size()
                   << "):\n  " << bytes.substr(from, 80) << "\n  " << it->second.substr(from, 80);
        }
    }
    return ::testing::AssertionSuccess() << left.size() << " files:" << names;
}

}  // namespace torvan::clitest
