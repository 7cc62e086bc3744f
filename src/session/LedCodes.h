// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 25-character ISO code text of one LED row of the LED table, as the
// screen set-up composes it for each installation: fields separated by single
// blanks, e.g. "D 0 RIBS 04 OU PE DS X/Y " (processing/ChannelCode.h,
// LedCodeCell). The window writes these into its table; the command line and
// a re-processing without the window take them from here.

#include <string>
#include <string_view>
#include <vector>

#include "config/Config.h"
#include "processing/DataSet.h"

namespace torvan::session {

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

// The cell of LED `led` (1-based) of a table laid out with the type's own
// designations; `rightSide`: mounted on the right.
std::string ledCodeCell(const Config& config, DeviceType type, bool rightSide, char testObject, char position,
                        int led);
// The cells of all the type's LEDs, LED 1 first.
std::vector<std::string> ledCodeCells(const Config& config, DeviceType type, bool rightSide, char testObject,
                                      char position);

}  // namespace torvan::session
