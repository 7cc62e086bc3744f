// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace torvan {

// The wall-clock time an export stamps into its files; passed in so that a
// file's bytes depend only on what it is given.
struct LocalTime {
    int year = 2000;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime localTimeNow();
// "HH:MM:SS".
std::string timeOfDayText(const LocalTime& t);
// "YYYY-MM-DD HH:MM:SS".
std::string timestampText(const LocalTime& t);

}  // namespace torvan
