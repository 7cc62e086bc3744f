// SPDX-License-Identifier: GPL-3.0-or-later
// Where the configuration is read from: the working folder first, else the
// user's folder, filled from the shipped templates once, with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/ConfigFolder.h"
#include "support/FakeOperator.h"
#include "support/TestFolder.h"
#include "support/FileBytes.h"

namespace fs = std::filesystem;
using torvan::testing::FakeOperator;
using torvan::testing::readBytes;

namespace {

// Takes chooseConfigFolder through four starting situations, each in a fresh root with its own
// working and user folders. The files are laid out first, then the expected popup is announced to
// the FakeOperator, and only then is the folder chosen. Afterwards the returned path, the files in
// the user's folder and the popup's text are compared with the case.
const fs::path Templates = fs::path(TORVAN_SOURCE_DIR) / "templates";

void write(const fs::path& path, const std::string& text)
{
    // Callers need not make the folder first. Since reinit.txt is written for every case, the
    // user's folder exists even on a "first start"; what is missing then is the .ini file.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ConfigFolder, TheWorkingFolderFirstThenTheUsersFilledOnceFromTheTemplates)
{
    struct Case {
        const char* name;
        bool iniInWorking;
        bool iniInUser;
        bool templates;
        const char* chosen;  // "working" or "user"
        bool created;
    };
    const Case cases[] = {
        {"working folder holds one", true, true, true, "working", false},
        {"user folder holds one", false, true, true, "user", false},
        {"first start", false, false, true, "user", true},
        {"first start without templates", false, false, false, "user", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = torvan::testing::freshTestFolder("torvan_cfgdir_");
        const fs::path working = root / "work";
        const fs::path user = root / "config" / "torvan";
        // Made explicitly because write() creates it only in the case that puts an .ini file
        // there.
        fs::create_directories(working);
        if (c.iniInWorking)
            write(working / "Torvan_6_0.ini", "working");
        if (c.iniInUser)
            write(user / "Torvan_6_0.ini", "user");
        // A list the user has kept is never replaced by a template.
        write(user / "reinit.txt", "10.0.0.7\r\n");

        FakeOperator op;
        if (c.created)
            op.expectMessage("Configuration Created");
        // The first template folder never exists, so the choice has to pass on to the second;
        // without templates both are missing.
        const fs::path chosen =
            torvan::chooseConfigFolder(working, user, {root / "nowhere", c.templates ? Templates : root / "none"}, op);
        EXPECT_EQ(chosen, std::string(c.chosen) == "working" ? working : user);
        EXPECT_EQ(op.pendingExpectations(), 0u);
        EXPECT_EQ(readBytes(user / "reinit.txt"), "10.0.0.7\r\n");
        if (c.created) {
            EXPECT_EQ(readBytes(user / "Torvan_6_0.ini"), readBytes(Templates / "Torvan_6_0.ini"));
            EXPECT_EQ(readBytes(user / "isotestobject.txt"), readBytes(Templates / "isotestobject.txt"));
            const std::string& text = op.popups().at(0).text;
            EXPECT_NE(text.find(user.string()), std::string::npos) << text;
            EXPECT_NE(text.find(Templates.string()), std::string::npos) << text;
            EXPECT_EQ(text.find("reinit.txt"), std::string::npos) << "kept, not copied: " << text;
            for (const auto& e : fs::directory_iterator(user))
                EXPECT_NE(e.path().extension(), ".part") << "no part-written copy left: " << e.path();
        } else if (!c.iniInUser) {
            // Only the case without templates gets here: the user's folder is still returned, but
            // no .ini file is made up for it and no message is expected.
            EXPECT_FALSE(fs::exists(user / "Torvan_6_0.ini"));
        }
        fs::remove_all(root);
    }
}

}  // namespace
