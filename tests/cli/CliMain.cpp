// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tests run inside one QApplication, offscreen unless told
// otherwise: the window is the reference the command line is held to.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
