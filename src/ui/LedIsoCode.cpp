// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LedIsoCode.h"

#include <cstdlib>

namespace torvan::ui {

// Builds the fixed-width ISO code text for one LED row. composeLedIsoCode starts from a string of
// blanks and overwrites fields at fixed offsets, so a field that is not filled stays blank and the
// separators need no code of their own. The device type picks both the scheme for the middle of
// the text and, through dummyCode, the two letters at offset 15; a type outside the switch gets
// "HF".
std::string_view dummyCode(DeviceType type)
{
    switch (type) {
    case Polar: return "PE";
    case Hybrid5th: return "HF";
    case Hybrid50th:
    case Hybrid50th3D: return "H3";
    case SidIIs: return "S2";
    case Ballistic: return "BA";
    case WorldSid: return "WS";
    case WorldSid5th: return "WF";
    }
    return "HF";
}

namespace {

void put(std::string& code, std::size_t at, std::string_view text, std::size_t width)
{
    // Pads a short text with blanks and cuts a long one to width. The caller must keep at + width
    // within the string.
    for (std::size_t i = 0; i < width; ++i)
        code[at + i] = i < text.size() ? text[i] : ' ';
}

int ribNumber(std::string_view text)
{
    return std::atoi(std::string(text).c_str());
}

}  // namespace

std::string composeLedIsoCode(const LedCodeFields& f, const Config& config)
{
    std::string code(LedCodeLength, ' ');
    code[0] = f.testObject;
    code[2] = f.position;
    // An led of 0 wraps to a huge index, which fails the size tests below and leaves the field
    // blank.
    const std::size_t n = static_cast<std::size_t>(f.led - 1);
    const std::string_view fine2 = f.positionText.substr(0, std::min<std::size_t>(2, f.positionText.size()));

    switch (f.type) {
    case WorldSid:
    case WorldSid5th: {
        const auto& codes = f.rightSide ? config.wsidRightCodes : config.wsidLeftCodes;
        put(code, 4, n < codes.size() ? std::string_view(codes[n]) : std::string_view{}, 10);
        break;
    }
    case Hybrid5th:
    case Hybrid50th:
        put(code, 4, n < config.h3Codes.size() ? std::string_view(config.h3Codes[n]) : std::string_view{}, 10);
        break;
    case SidIIs: {
        const int rib = ribNumber(f.ribText);
        if (rib == 1) {
            put(code, 4, "SHRI", 4);
            put(code, 9, "00", 2);
        } else if (rib >= 2 && rib <= 4) {
            put(code, 4, "THRI", 4);
            put(code, 9, rib == 2 ? "01" : rib == 3 ? "02" : "03", 2);
        } else if (rib == 5 || rib == 6) {
            put(code, 4, "ABRI", 4);
            put(code, 9, rib == 5 ? "01" : "02", 2);
        }
        put(code, 12, fine2, 2);
        break;
    }
    case Hybrid50th3D: {
        put(code, 4, "STRN", 4);
        // LEDs 1 to 3 are UP, MI, LO on the left and 4 to 6 repeat that on the right: LED 5 gives
        // 4 % 3 = 1, so MI and RI.
        const int k = (f.led - 1) % 3;
        put(code, 9, k == 0 ? "UP" : k == 1 ? "MI" : "LO", 2);
        put(code, 12, f.led <= 3 ? "LE" : "RI", 2);
        break;
    }
    case Polar:
    case Ballistic:
        put(code, 4, "RIBS", 4);
        code[9] = '0';
        code[10] = f.ribText.empty() ? ' ' : f.ribText[0];
        put(code, 12, fine2, 2);
        break;
    }
    put(code, 15, dummyCode(f.type), 2);
    put(code, 18, "DS", 2);
    const bool planar = f.type == Polar || f.type == Hybrid5th || f.type == Hybrid50th;
    put(code, 21, planar ? "X/Y" : "XYZ", 3);
    return code;
}

}  // namespace torvan::ui
