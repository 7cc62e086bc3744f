// SPDX-License-Identifier: GPL-3.0-or-later
// Command frames, checksums and the reply check, without a peer.
#include <gtest/gtest.h>

#include <string>

#include "device/Frame.h"

namespace torvan {
namespace {

TEST(Frame, ConstantCommandsCarryTheirChecksum)
{
    EXPECT_EQ(commands::Status, "S#118\r\n");
    EXPECT_EQ(commands::WhoAreYou, "WHO_ARE_YOU#164\r\n");
    EXPECT_EQ(frameChecksum("WHO_ARE_YOU#"), 932 % 256);
    EXPECT_EQ(appendChecksum("S#"), "S#118\r\n");
}

TEST(Frame, CommandsWithArgumentsGetTheirChecksumWhenFormatted)
{
    struct Case {
        std::string_view name;
        long long a, b;
        std::string_view expected;
    };
    const Case cases[] = {
        {"ARM", 0, 2000, "ARM#0#2000#59\r\n"},
        {"ARM", 25000, 2000, "ARM#25000#2000#2\r\n"},
        {"DUMPBINA", -10, 400, "DUMPBINA#-10#400#219\r\n"},
        {"RAWDUMP", -10, 400, "RAWDUMP#-10#400#171\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCommand(c.name, {c.a, c.b}), c.expected);
}

// Each reply shape: where the fields land and whether it passes.
TEST(Parser, ReplyShapesTable)
{
    struct Case {
        std::string_view expectedName;
        std::string reply;
        int result;
        std::string first, second;
    };
    const Case cases[] = {
        // NAME#K: the checksum text stays in firstField.
        {"S", "S#118\r\n", 0, "118\r\n", ""},
        // NAME#A#K: the checksum text is in secondField.
        {"S", "S#0#201\r\n", 0, "0", "201\r\n"},
        {"S", "S#0#200\r\n", -1, "0", "200\r\n"},
        {"S", "S#2#" + std::to_string(frameChecksum("S#2#")) + "\r\n", 0, "2", std::to_string(frameChecksum("S#2#")) + "\r\n"},
        // NAME#A#B#K
        {"DUMPINFO", "DUMPINFO#-10#400#237\r\n", 0, "-10", "400"},
        {"DUMPINFO", "DUMPINFO#-10#400#238\r\n", -1, "-10", "400"},
        // A fourth '#' after the name.
        {"DUMPINFO", "DUMPINFO#-10#400#237#\r\n", -1, "-10", "400"},
        // The reply to another command.
        {"S", "T#119\r\n", -1, "", ""},
        {"S", "SS#118\r\n", -1, "", ""},
        // No '#' at all, an empty reply, a reply without checksum digits.
        {"S", "S\r\n", -1, "", ""},
        {"S", "", -1, "", ""},
        {"S", "S#0#\r\n", -1, "0", "\r\n"},
        // Without a line end the reply still checks.
        {"T", "T#119", 0, "119", ""},
    };
    for (const Case& c : cases) {
        std::string first = "stale", second = "stale";
        EXPECT_EQ(Parser(c.expectedName, c.reply, first, second), c.result) << c.reply;
        EXPECT_EQ(first, c.first) << c.reply;
        EXPECT_EQ(second, c.second) << c.reply;
    }
}

TEST(Parser, PartsLongerThanTheirBuffersAreRefused)
{
    std::string first, second;
    // Field of 255 characters: fits; 256: refused.
    for (std::size_t len : {std::size_t{255}, std::size_t{256}}) {
        const std::string body = "X#" + std::string(len, 'a') + "#";
        const std::string reply = appendChecksum(body);
        EXPECT_EQ(Parser("X", reply, first, second), len <= 255 ? 0 : -1) << len;
        EXPECT_LE(first.size(), 255u);
    }
    const std::string longName(50, 'N');
    EXPECT_EQ(Parser(longName, appendChecksum(longName + "#1#"), first, second), -1);
    const std::string name49(49, 'N');
    EXPECT_EQ(Parser(name49, appendChecksum(name49 + "#1#"), first, second), 0);
    // A checksum text with twelve leading zeros is longer than nine characters.
    const std::string body = "S#0#";
    EXPECT_EQ(Parser("S", body + "000000000000" + std::to_string(frameChecksum(body)) + "\r\n", first, second), -1);
}

TEST(Frame, DecimalValues)
{
    EXPECT_EQ(decimalValue("118\r\n"), 118);
    EXPECT_EQ(decimalValue(" -10"), -10);
    EXPECT_EQ(decimalValue("BAD"), std::nullopt);
    EXPECT_EQ(decimalValue(""), std::nullopt);
    EXPECT_EQ(decimalValue("12x"), std::nullopt);
    EXPECT_EQ(decimalValue("99999999999"), std::nullopt);
    EXPECT_EQ(leadingValue("0057"), 57);
    EXPECT_EQ(leadingValue("-50abc"), -50);
    EXPECT_EQ(leadingValue(""), 0);
}

}  // namespace
}  // namespace torvan
