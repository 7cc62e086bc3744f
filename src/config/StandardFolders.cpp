// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/StandardFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include "common/Version.h"
#include "config/ConfigFolder.h"

namespace torvan {

namespace {
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}
}  // namespace

std::filesystem::path userConfigFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return fsPath(QDir(base).filePath("torvan"));
}

std::vector<std::filesystem::path> templateFolders()
{
    std::vector<std::filesystem::path> folders;
    if (QCoreApplication::instance())
        folders.push_back(fsPath(QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                                      .filePath(QString::fromUtf8(TemplatesFromPrograms)))));
    for (const QString& f : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "torvan/templates",
                                                      QStandardPaths::LocateDirectory))
        folders.push_back(fsPath(f));
    return folders;
}

std::filesystem::path configurationFolder(Operator& op)
{
    return chooseConfigFolder(".", userConfigFolder(), templateFolders(), op);
}

}  // namespace torvan
