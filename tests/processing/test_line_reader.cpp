// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "processing/LineReader.h"

using torvan::readfile_until_cr;

namespace {
// tmpfile opens in binary mode, so CR and LF stay as written, and removes the file on fclose. The
// rewind is required between writing and reading.
std::FILE* fileWith(const std::string& bytes)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}
}  // namespace

TEST(LineReader, CrLfGivesTheLineThenALineFeedLine)
{
    std::FILE* f = fileWith("abc\r\ndef\r");
    char buf[64];
    ASSERT_EQ(readfile_until_cr(buf, f, 64), 0);
    EXPECT_STREQ(buf, "abc\r");
    ASSERT_EQ(readfile_until_cr(buf, f, 64), 0);
    // A CR LF pair yields an extra line holding just the line feed.
    EXPECT_STREQ(buf, "\n");
    ASSERT_EQ(readfile_until_cr(buf, f, 64), 0);
    EXPECT_STREQ(buf, "def\r");
    // At the end of the file the buffer is emptied as well.
    EXPECT_EQ(readfile_until_cr(buf, f, 64), -1);
    EXPECT_STREQ(buf, "");
    std::fclose(f);
}

TEST(LineReader, HighBytesAreTextNotTheEndOfTheFile)
{
    // Stored in a signed char, 0xFF equals -1, the usual value of EOF.
    std::FILE* f = fileWith("ab\xB5xyz\r\xC3\xA9t\xFF\r");
    std::string line;
    EXPECT_EQ(readfile_until_cr(line, f, 64), 0);
    EXPECT_EQ(line, "ab\xB5xyz\r");
    char buf[64];
    EXPECT_EQ(readfile_until_cr(buf, f, 64), 0);
    EXPECT_STREQ(buf, "\xC3\xA9t\xFF\r");
    EXPECT_EQ(readfile_until_cr(line, f, 64), -1);
    std::fclose(f);
}

TEST(LineReader, LongLineIsCutAndItsRestDropped)
{
    std::FILE* f = fileWith("0123456789\rnext\r");
    // The limit counts the terminator, leaving four characters.
    char buf[5];
    ASSERT_EQ(readfile_until_cr(buf, f, 5), 0);
    EXPECT_STREQ(buf, "0123");
    std::string line;
    ASSERT_EQ(readfile_until_cr(line, f, 5), 0);
    // Exactly four characters fit, so the CR is dropped here.
    EXPECT_EQ(line, "next");
    std::fclose(f);
}
