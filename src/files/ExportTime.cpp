// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ExportTime.h"

#include <ctime>

namespace torvan {

namespace {
// Reads the local clock into a plain LocalTime and formats such a value as fixed-width text, each
// field after the year padded to two digits.
std::string twoDigits(int v)
{
    std::string s(2, '0');
    // The remainder keeps only the last two digits, so 7 gives "07" and 123 gives "23".
    s[0] = static_cast<char>('0' + (v / 10) % 10);
    s[1] = static_cast<char>('0' + v % 10);
    return s;
}
}  // namespace

LocalTime localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    // The program is single-threaded; std::localtime's shared result is read at once.
    const std::tm* tm = std::localtime(&now);
    LocalTime t;
    // If the conversion fails, the default date and midnight stand.
    if (tm) {
        t.year = tm->tm_year + 1900;
        t.month = tm->tm_mon + 1;
        t.day = tm->tm_mday;
        t.hour = tm->tm_hour;
        t.minute = tm->tm_min;
        t.second = tm->tm_sec;
    }
    return t;
}

std::string timeOfDayText(const LocalTime& t)
{
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string timestampText(const LocalTime& t)
{
    return std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day) + " " + timeOfDayText(t);
}

}  // namespace torvan
