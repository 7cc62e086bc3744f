// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/LedCodes.h"

#include <cstdlib>

namespace torvan::session {

namespace {

// Builds the fixed-width code text of LED rows. ledCodeCells runs through the LEDs of a type,
// ledCodeCell looks up each one's rib and position texts, and composeLedIsoCode writes the fields
// at their LedCodeCell offsets into a string of blanks, so whatever no field covers stays blank.
// Fields go in through put, which overwrites exactly `width` characters: shorter text is padded
// with blanks, longer text is cut, and the string never changes length.
void put(std::string& code, std::size_t at, std::string_view text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        code[at + i] = i < text.size() ? text[i] : ' ';
}

// The copy gives atoi the terminated string that a view does not promise. Text without a leading
// number yields 0, which matches no rib below.
int ribNumber(std::string_view text)
{
    return std::atoi(std::string(text).c_str());
}

}  // namespace

std::string composeLedIsoCode(const LedCodeFields& f, const Config& config)
{
    namespace cell = LedCodeCell;
    const InstrumentProfile& profile = profileOf(f.type);
    std::string code(LedCodeLength, ' ');
    code[cell::TestObjectAt] = f.testObject;
    code[cell::PositionAt] = f.position;
    // LED 1 is entry 0 of the configured lists. An LED beyond the end of its list gets ten blanks
    // instead of a read outside it.
    const std::size_t n = static_cast<std::size_t>(f.led - 1);
    const std::string_view fine2 = f.positionText.substr(0, std::min<std::size_t>(2, f.positionText.size()));
    // Main location and fine locations 1 and 2 as one 10-character fragment.
    auto fragment = [&](const auto& fragments) {
        put(code, cell::MainLocationAt, n < fragments.size() ? std::string_view(fragments[n]) : std::string_view{}, 10);
    };

    switch (profile.ledCodes) {
    case LedCodeSource::WorldSidConfig:
        fragment(f.rightSide ? config.wsidRightCodes : config.wsidLeftCodes);
        break;
    case LedCodeSource::HybridConfig:
        fragment(config.h3Codes);
        break;
    case LedCodeSource::SidIIsRibs: {
        // The fine number restarts within each main location: rib 4 becomes THRI with 03, rib 5
        // ABRI with 01. Any other number leaves both fields blank, but the position letters are
        // still written.
        const int rib = ribNumber(f.ribText);
        if (rib == 1) {
            put(code, cell::MainLocationAt, "SHRI", 4);
            put(code, cell::FineLocation1At, "00", 2);
        } else if (rib >= 2 && rib <= 4) {
            put(code, cell::MainLocationAt, "THRI", 4);
            put(code, cell::FineLocation1At, rib == 2 ? "01" : rib == 3 ? "02" : "03", 2);
        } else if (rib == 5 || rib == 6) {
            put(code, cell::MainLocationAt, "ABRI", 4);
            put(code, cell::FineLocation1At, rib == 5 ? "01" : "02", 2);
        }
        put(code, cell::FineLocation2At, fine2, 2);
        break;
    }
    case LedCodeSource::Sternum: {
        put(code, cell::MainLocationAt, "STRN", 4);
        // The height repeats every three LEDs and the side changes after the third: LED 5 gives k
        // = 4 % 3 = 1, hence MI, and RI.
        const int k = (f.led - 1) % 3;
        put(code, cell::FineLocation1At, k == 0 ? "UP" : k == 1 ? "MI" : "LO", 2);
        put(code, cell::FineLocation2At, f.led <= 3 ? "LE" : "RI", 2);
        break;
    }
    case LedCodeSource::Ribs:
        put(code, cell::MainLocationAt, "RIBS", 4);
        code[cell::FineLocation1At] = '0';
        // Only the first character of the rib text is taken, behind the fixed zero: "4" gives
        // "04", and an empty text gives a zero and a blank.
        code[cell::FineLocation1At + 1] = f.ribText.empty() ? ' ' : f.ribText[0];
        put(code, cell::FineLocation2At, fine2, 2);
        break;
    }
    put(code, cell::FineLocation3At, profile.dummyLetters, 2);
    put(code, cell::PhysicalDimensionAt, "DS", 2);
    put(code, cell::AxesAt, profile.codeAxes, 3);
    return code;
}

std::string ledCodeCell(const Config& config, DeviceType type, bool rightSide, char testObject, char position,
                        int led)
{
    const LedDesignation d = profileOf(type).designation(led);
    LedCodeFields f;
    f.type = type;
    f.led = led;
    f.testObject = testObject;
    f.position = position;
    // Both text fields are views, so the characters behind them must last until composeLedIsoCode
    // returns; the string it returns holds its own copy.
    f.ribText = d.rib;
    f.positionText = d.position;
    f.rightSide = rightSide;
    return composeLedIsoCode(f, config);
}

std::vector<std::string> ledCodeCells(const Config& config, DeviceType type, bool rightSide, char testObject,
                                      char position)
{
    std::vector<std::string> cells;
    for (int led = 1; led <= profileOf(type).ledCount; ++led)
        cells.push_back(ledCodeCell(config, type, rightSide, testObject, position, led));
    return cells;
}

}  // namespace torvan::session
