// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 25-character ISO code text of one LED row of the LED table: fields separated
// by single blanks, e.g. "D 0 RIBS 04 OU PE DS X/Y ".

#include <string>
#include <string_view>

#include "config/Config.h"
#include "processing/TestRecord.h"

namespace torvan::ui {

inline constexpr std::size_t LedCodeLength = LedCodeCell::Length;

struct LedCodeFields {
    DeviceType type = Polar;
    int led = 1;                 // 1-based
    char testObject = ' ';       // first character of the TESTOBJECT value
    char position = ' ';         // first character of the POSITION value
    std::string_view ribText;    // the row's "RIB" cell
    std::string_view positionText;  // the row's "POSITION" cell
    bool rightSide = false;      // WorldSID: directionLabel begins with 'R'
};

std::string composeLedIsoCode(const LedCodeFields& fields, const Config& config);

}  // namespace torvan::ui
