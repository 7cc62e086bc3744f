// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigFolder.h"

#include <string>
#include <system_error>

namespace torvan {

namespace {

// Each test for the main file returns early, so templates are copied only when neither folder
// holds it. File system failures arrive as error codes, and a failed copy still ends in a returned
// folder, just without the message.
constexpr const char* MainFile = "Torvan_6_0.ini";

bool isFile(const std::filesystem::path& path)
{
    // With an error code, a missing or unreachable path counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Copied under a temporary name and renamed, so that a copy cut short never
// stands as a configuration file.
bool copyTemplate(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The temporary file sits beside its target, so the rename stays within one folder.
    std::filesystem::path part = to;
    part += ".part";
    std::error_code ec;
    if (!std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, to, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path chooseConfigFolder(const std::filesystem::path& working, const std::filesystem::path& user,
                                         const std::vector<std::filesystem::path>& templateFolders, Operator& op)
{
    // An empty `user` would turn the paths below into names relative to the current directory.
    if (isFile(working / MainFile) || user.empty())
        return working;
    if (isFile(user / MainFile))
        return user;
    for (const std::filesystem::path& templates : templateFolders) {
        if (!isFile(templates / MainFile))
            continue;
        std::error_code ec;
        std::filesystem::create_directories(user, ec);
        std::string copied;
        for (const char* name : TemplateFiles) {
            // Files already in the user's folder are kept. If only isotestobject.txt exists there,
            // `copied` becomes "Torvan_6_0.ini, reinit.txt".
            if (!isFile(templates / name) || std::filesystem::exists(user / name, ec))
                continue;
            if (copyTemplate(templates / name, user / name))
                copied += std::string(copied.empty() ? "" : ", ") + name;
        }
        if (isFile(user / MainFile))
            op.message("Configuration Created",
                       "No Torvan_6_0.ini in the working folder " + std::filesystem::absolute(working, ec).string() +
                           ":\rthe configuration folder " + user.string() + " was created with " + copied +
                           " from " + templates.string() +
                           ".\rEdit Torvan_6_0.ini there for this laboratory; a Torvan_6_0.ini in the working "
                           "folder is used before it.");
        // The first template folder with the main file settles it, even when copying failed; later
        // ones are not tried.
        return user;
    }
    return user;
}

}  // namespace torvan
