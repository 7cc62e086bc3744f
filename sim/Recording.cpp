// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recording.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvan::sim {

// Turns a type text into a word layout and computes a record of a synthetic chest impact from its
// time alone, so no recording has to be stored. layoutForType fixes the LED, coordinate and sensor
// counts; the constructor derives a rest position, a gain and a delay for each LED; led and
// ambient then give the scene at time t. convertedRecord and rawRecord write that scene as 16-bit
// words into a buffer the caller has sized from the layout. Raw WorldSID records go through a
// RawFrameSource, and those of the resting chest are cached.
int Layout::rawWords() const
{
    if (worldSid()) return 120;
    // The other installations have no documented raw frame; ours is a word pair
    // per LED and sensor, then one ambient pair per sensor.
    return ledCount * ambientCount * 2 + ambientCount * 2;
}

// The first match wins, so the order matters: "50th 3D" and "50th ADJ" must be tested before the
// plain "50th" they contain. A text that matches nothing, an empty one included, gets the
// Hybrid5th layout.
Layout layoutForType(const std::string& t)
{
    auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
    Layout l;
    auto set = [&](Kind k, int leds, int coords, int ambient) {
        l.kind = k;
        l.ledCount = leds;
        l.coordsPerLed = coords;
        l.ambientCount = ambient;
        l.samplesPerMs = 10;
        l.maxPostMs = 30000;
    };
    if (has("Polar")) set(Kind::Polar, 6, 2, 2);
    else if (has("50th 3D")) set(Kind::Hybrid50th3D, 6, 3, 3);
    else if (has("50th ADJ")) {
        set(Kind::Hybrid50th, 12, 2, 2);
        l.adjustable = true;
    } else if (has("50th")) set(Kind::Hybrid50th, 12, 2, 2);
    else if (has("SIDIIs")) set(Kind::SidIIs, 6, 3, 3);
    else if (has("Ballistic")) {
        set(Kind::Ballistic, 3, 3, 3);
        // Has to follow set(), which writes 10 here for every kind.
        l.samplesPerMs = 20;
    } else if (has("WorldSID")) {
        set(has("WorldSID Female") || has("WorldSID 5th") ? Kind::WorldSid5th : Kind::WorldSid, 18, 3, 6);
        l.maxPostMs = 25000;
    } else set(Kind::Hybrid5th, 12, 2, 2);
    return l;
}

std::vector<LedPoint> restPositions(const Layout& l)
{
    // Coordinates that a kind does not set below stay 0, and seen starts out true.
    std::vector<LedPoint> p(static_cast<std::size_t>(l.ledCount));
    for (int k = 0; k < l.ledCount; ++k) {
        LedPoint& q = p[static_cast<std::size_t>(k)];
        switch (l.kind) {
        case Kind::WorldSid:
        case Kind::WorldSid5th: {
            // Red set ribs 1-3, blue set ribs 4-6; rear, middle, front on each rib.
            const bool fifth = l.kind == Kind::WorldSid5th;
            // LED 13, for example, is set 1, u 4, rib 1, place 1: the middle LED of the second
            // blue rib, at x 0, y 95 - 2 + 2 = 95, z 0 for the larger WorldSID.
            const int set = k / 9, u = k % 9, rib = u / 3, place = u % 3;
            const double xs[3] = {fifth ? -40.0 : -50.0, 0.0, fifth ? 40.0 : 50.0};
            const double zRed[3] = {-54.7, 0.0, 43.6}, zBlue[3] = {-35.9, 0.0, 35.9};
            q.x = xs[place];
            q.y = (fifth ? 85.0 : 95.0) - 2.0 * rib + (place == 1 ? 2.0 : 0.0);
            q.z = set == 0 ? zRed[rib] : zBlue[rib];
            break;
        }
        case Kind::Polar: {
            const bool outer = k < 3;
            q.x = outer ? 118.0 : 104.0;
            q.y = (outer ? 42.0 : 14.0) + 6.0 * (k % 3);
            break;
        }
        case Kind::Hybrid5th:
        case Kind::Hybrid50th: {
            const bool left = k < 6;
            // LEDs 0-5 and 6-11 sit at the same x values, mirrored in y.
            const int rib = k % 6;
            q.x = (l.kind == Kind::Hybrid5th ? 88.0 : 102.0) - 1.5 * rib;
            q.y = left ? 46.0 : -46.0;
            break;
        }
        case Kind::SidIIs:
            q.x = 0.0;
            q.y = 96.0;
            q.z = -80.0 + 30.0 * k;
            break;
        case Kind::Ballistic:
            q.x = 0.0;
            q.y = 90.0;
            q.z = -30.0 + 30.0 * k;
            break;
        case Kind::Hybrid50th3D:
            q.x = 105.0;
            q.y = k < 3 ? 50.0 : -50.0;
            q.z = 40.0 - 40.0 * (k % 3);
            break;
        }
    }
    return p;
}

Recording::Recording(const Layout& layout, const PulseShape& shape, std::shared_ptr<const RawFrameSource> raw)
    : layout_(layout), shape_(shape), raw_(std::move(raw)), rest_(restPositions(layout))
{
    const bool lateral = layout.coordsPerLed == 3 && layout.kind != Kind::Hybrid50th3D;
    // Three-coordinate types other than Hybrid50th3D are pushed in along y, the rest along x.
    deflectAxis_ = lateral ? 1 : 0;
    const int perRow = layout.worldSid() ? 3 : 1;
    const int rows = std::max(1, layout.ledCount / perRow);
    for (int k = 0; k < layout.ledCount; ++k) {
        // Ribs near the middle of the chest take the most, the middle LED of a rib more than its ends.
        const int row = (k / perRow) % rows;
        // Half-row offsets keep the sine above 0 for the outer rows. With six rows, row 0 gets
        // sin(15 deg) = 0.26 and a gain of 0.67, row 2 gets sin(75 deg) = 0.97 and 0.98; the end
        // LEDs of a rib then take 0.85 of that.
        const double ribShare = std::sin(std::numbers::pi * (row + 0.5) / rows);
        const double placeShare = (perRow == 3 && k % 3 != 1) ? 0.85 : 1.0;
        gain_.push_back((0.55 + 0.45 * ribShare) * placeShare);
        delay_.push_back(0.4 * row);
    }
}

LedPoint Recording::led(int k, double t) const
{
    LedPoint p = rest_[static_cast<std::size_t>(k)];
    const double tau = t - shape_.pulseStartMs - delay_[static_cast<std::size_t>(k)];
    if (tau > 0.0 && tau < shape_.pulseDurationMs) {
        // Squaring the sine lets the push begin and end with zero speed, so the position has no
        // kink at either end. With the default shape, LED 7 (gain 0.98, delay 0.8 ms) peaks at 5 +
        // 0.8 + 30 = 35.8 ms, about 39 mm in.
        const double s = std::sin(std::numbers::pi * tau / shape_.pulseDurationMs);
        const double d = shape_.peakDeflectionMm * gain_[static_cast<std::size_t>(k)] * s * s;
        // Pointers let the axis be picked by index. The modulo keeps the swing within the
        // coordinates the type has: y pairs with z, x with y.
        double* c[3] = {&p.x, &p.y, &p.z};
        *c[deflectAxis_] -= d;
        // The rib also swings a little along the next axis.
        *c[(deflectAxis_ + 1) % layout_.coordsPerLed] += 0.15 * d;
    }
    // Only the flag changes, the position stays valid. The default dropoutLed of -1 matches no
    // LED.
    if (k == shape_.dropoutLed && t >= shape_.dropoutFromMs && t < shape_.dropoutToMs) p.seen = false;
    return p;
}

namespace {
constexpr int AmbientPeriodMs = 40;  // mains-like flicker of the ambient light
}

long long Recording::ambientPhase(double t) const
{
    const long long period = static_cast<long long>(AmbientPeriodMs) * layout_.samplesPerMs;
    // Rounds to the nearest sample, since a time computed as start plus count times period may
    // fall just short of a whole one.
    const long long n = std::llround(t * layout_.samplesPerMs);
    // The second modulo brings times before the trigger into range: at 10 samples per ms the
    // period is 400, and sample -1 gets phase 399.
    return ((n % period) + period) % period;
}

std::uint16_t Recording::ambient(int j, double t) const
{
    // A function of the sample's phase only, so that it repeats exactly.
    const double period = static_cast<double>(AmbientPeriodMs) * layout_.samplesPerMs;
    // Sensor j swings by 25 around 800 + 150 * j, so the highest value, for sensor 5, is 1575.
    // That leaves room for the LED light added to it in raw words.
    const double v = 800.0 + 150.0 * j +
                     25.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(ambientPhase(t)) / period + j);
    return static_cast<std::uint16_t>(std::lround(v));
}

bool Recording::atRest(double t) const
{
    // Uses the longest delay, so the chest counts as resting only once the last LED is back. A
    // WorldSID with the default pulse is moving from 5 to 5 + 60 + 2 = 67 ms.
    const double lastDelay = delay_.empty() ? 0.0 : *std::max_element(delay_.begin(), delay_.end());
    const bool inPulse = t > shape_.pulseStartMs && t < shape_.pulseStartMs + shape_.pulseDurationMs + lastDelay;
    const bool inDropout = shape_.dropoutLed >= 0 && t >= shape_.dropoutFromMs && t < shape_.dropoutToMs;
    return !inPulse && !inDropout;
}

namespace {
std::uint16_t hundredths(double mm)
{
    // Clamping comes before the narrowing, so a position beyond about 327 mm sticks at the limit
    // and does not wrap to the other sign. -50 mm becomes -5000, sent as 0xEC78.
    const long v = std::clamp(std::lround(mm * 100.0), -32768L, 32767L);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}
}  // namespace

// Writes the LEDs in order with their coordinates together, then the ambient words: 18 * 3 + 6 =
// 60 words for a WorldSID.
void Recording::convertedRecord(double t, std::uint16_t* out) const
{
    int w = 0;
    for (int k = 0; k < layout_.ledCount; ++k) {
        const LedPoint p = led(k, t);
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < layout_.coordsPerLed; ++a)
            // An LED no sensor sees carries the error code 7 (every sensor failed) in each coordinate.
            out[w++] = p.seen ? hundredths(c[a]) : hundredths(7.0);
    }
    for (int j = 0; j < layout_.ambientCount; ++j) out[w++] = static_cast<std::uint16_t>(ambient(j, t) / 2);
}

// Although const, this fills restFrames_, so calls on the same Recording must not overlap.
void Recording::rawRecord(double t, std::uint16_t* out) const
{
    if (layout_.worldSid() && raw_) {
        const bool rest = atRest(t);
        const auto phase = static_cast<std::size_t>(ambientPhase(t));
        if (rest) {
            if (restFrames_.empty())
                restFrames_.resize(static_cast<std::size_t>(AmbientPeriodMs * layout_.samplesPerMs));
            // At rest the LEDs do not move and the ambient counts depend on the phase alone, so
            // one stored frame stands for every resting sample of that phase. The phase is below
            // the period, which is also the size of the table.
            const auto& cached = restFrames_[phase];
            if (!cached.empty()) {
                std::copy(cached.begin(), cached.end(), out);
                return;
            }
        }
        std::array<LedPoint, 18> leds;
        for (int k = 0; k < 18; ++k) leds[static_cast<std::size_t>(k)] = led(k, t);
        AmbientCounts amb;
        for (int j = 0; j < 6; ++j) amb[static_cast<std::size_t>(j)] = ambient(j, t);
        raw_->frame(leds, amb, out);
        // Frames of the pulse or a dropout must stay out of the cache, or they would reappear in
        // later resting records.
        if (rest) restFrames_[phase].assign(out, out + 120);
        return;
    }
    const int sensors = layout_.ambientCount;
    int w = 0;
    for (int k = 0; k < layout_.ledCount; ++k) {
        const LedPoint p = led(k, t);
        const double c[3] = {p.x, p.y, p.z};
        for (int s = 0; s < sensors; ++s) {
            // The clamp bounds the larger word to 31000 * 1.9 = 58900 plus ambient, which fits 16
            // bits. A coordinate of 102 mm gives 0.34 and the pair 41540 and 20460. A sensor
            // beyond the coordinate count would start again at the first coordinate.
            const double r = std::clamp(c[s % layout_.coordsPerLed] / 300.0, -0.9, 0.9);
            const std::uint16_t a = ambient(s, t);
            out[w++] = static_cast<std::uint16_t>(a + (p.seen ? std::lround(31000.0 * (1.0 + r)) : 0));
            out[w++] = static_cast<std::uint16_t>(a + (p.seen ? std::lround(31000.0 * (1.0 - r)) : 0));
        }
    }
    for (int s = 0; s < sensors; ++s) {
        out[w++] = static_cast<std::uint16_t>(ambient(s, t) - 6);
        out[w++] = ambient(s, t);
    }
}

namespace {
// Stateless, so the same LEDs and ambient counts give the same words, as the cache in Recording
// requires.
class PatternFrameSource final : public RawFrameSource {
public:
    void frame(const std::array<LedPoint, 18>& leds, const AmbientCounts& ambient,
               std::uint16_t* w) const override
    {
        std::fill(w, w + 120, std::uint16_t{0});
        // The ambient pairs must be written before the LED loop, which reads them back as the base
        // of each LED word.
        for (int a = 0; a < 6; ++a) {
            const int i = RawFrameLayout::ambientPair[a];
            w[i] = static_cast<std::uint16_t>(ambient[static_cast<std::size_t>(a)] - 6);
            w[i + 1] = ambient[static_cast<std::size_t>(a)];
        }
        for (int u = 0; u < 9; ++u) {
            for (int set = 0; set < 2; ++set) {
                const LedPoint& p = leds[static_cast<std::size_t>(u + 9 * set)];
                // The divisor must not reach 0. Resting WorldSID LEDs have y between 81 and 97, so
                // it is well above that until the deflection becomes very large.
                const double spread = p.y + 150.0;
                // top, bottom, middle sensor: a ratio that follows the position smoothly.
                const double ratio[3] = {p.x / spread, (p.x + 10.0) / spread, p.z / spread};
                for (int s = 0; s < 3; ++s) {
                    const int sensor = 3 * set + s;  // ambient index of this sensor
                    const int i = RawFrameLayout::ledPair[u][sensor];
                    const int amb = RawFrameLayout::ambientPair[sensor];
                    const double r = std::clamp(ratio[s], -0.9, 0.9);
                    const long d1 = p.seen ? std::lround(31000.0 * (1.0 + r)) : 0;
                    const long d2 = p.seen ? std::lround(31000.0 * (1.0 - r)) : 0;
                    // Worked through for LED 0 of the larger WorldSID at rest, top sensor, ambient
                    // 800: ratio -50 / 245 = -0.204, d1 = 24673, d2 = 37327, words 794 + 24673 =
                    // 25467 and 800 + 37327 = 38127. For an unseen LED the pair equals the ambient
                    // pair.
                    w[i] = static_cast<std::uint16_t>(w[amb] + d1);
                    w[i + 1] = static_cast<std::uint16_t>(w[amb + 1] + d2);
                }
            }
        }
    }
    std::string name() const override { return "pattern (uncalibrated)"; }
};
}  // namespace

std::unique_ptr<RawFrameSource> makePatternFrameSource() { return std::make_unique<PatternFrameSource>(); }

}  // namespace torvan::sim
