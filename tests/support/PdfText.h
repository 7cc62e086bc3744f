// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a PDF file says, as poppler's pdfinfo and pdftotext read it: the test
// looks at a report as a reader would, not at the bytes Qt happened to write.

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <string>

namespace torvan::testing {

// Standard output of `program args`, or "" when it could not run.
inline std::string toolOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

// The text of every page, laid out as on the page.
inline std::string pdfText(const std::string& path)
{
    return toolOutput("pdftotext", {"-layout", QString::fromStdString(path), "-"});
}

// The page count pdfinfo reads; 0 when the file is no PDF it can read.
inline int pdfPages(const std::string& path)
{
    const std::string info = toolOutput("pdfinfo", {QString::fromStdString(path)});
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

}  // namespace torvan::testing
