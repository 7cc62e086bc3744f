// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawSource.h"

#include "Recording.h"

#ifdef TORVAN_SIM_HAVE_CAL
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"
#endif

#include <cstring>
#include <vector>

namespace torvan::sim {

#ifdef TORVAN_SIM_HAVE_CAL
namespace {

// Chooses the raw frame source for a type text and hands it out shared and const. Both factories
// run layoutForType first and return nullptr for a layout that is not a WorldSID one.
// TORVAN_SIM_HAVE_CAL then decides at compile time between the forward model and the fallback,
// which is the pattern source for a plain request and nullptr for uploaded values, so callers have
// to expect null.
class UploadedFrameSource final : public RawFrameSource {
public:
    UploadedFrameSource(DeviceType family, std::vector<float> values) : model_(family, std::move(values)) {}
    void frame(const std::array<LedPoint, 18>& leds, const AmbientCounts& ambient, std::uint16_t* words) const override
    {
        model_.frame(calLeds(leds), ambient, words);
    }
    std::string name() const override { return "uploaded calibration"; }

private:
    ForwardModel model_;
};

DeviceType familyOf(const Layout& l) { return l.kind == Kind::WorldSid5th ? WorldSid5th : WorldSid; }

}  // namespace
#endif

bool calibratedModelBuiltIn()
{
#ifdef TORVAN_SIM_HAVE_CAL
    return true;
#else
    return false;
#endif
}

std::shared_ptr<const RawFrameSource> makeRawFrameSource(const std::string& typeText, bool leftSide)
{
    const Layout l = layoutForType(typeText);
    if (!l.worldSid()) return nullptr;
#ifdef TORVAN_SIM_HAVE_CAL
    return makeCalibratedFrameSource(familyOf(l), variantForDirection(leftSide ? "Left Side" : "Right Side"));
#else
    (void)leftSide;
    return makePatternFrameSource();
#endif
}

std::shared_ptr<const RawFrameSource> makeUploadedFrameSource(const std::string& typeText, const std::string& bytes)
{
    const Layout l = layoutForType(typeText);
    if (!l.worldSid() || bytes.size() % 4 != 0) return nullptr;
#ifdef TORVAN_SIM_HAVE_CAL
    std::vector<float> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The file is little-endian whatever the machine.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        // The bytes 00 00 80 3F give 0x3F800000, which is 1.0f. The top byte is widened to
        // unsigned first because shifting a value of 128 or more by 24 does not fit an int.
        const std::uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        // Copies the bit pattern; an assignment would convert the integer's value instead.
        std::memcpy(&values[i], &u, 4);
    }
    return std::make_shared<UploadedFrameSource>(familyOf(l), std::move(values));
#else
    return nullptr;
#endif
}

}  // namespace torvan::sim
