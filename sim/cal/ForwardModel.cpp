// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/cal/ForwardModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "sim/RawFrameSource.h"
#include "sim/cal/CalLayout.h"
#include "sim/cal/CalibrationGenerator.h"

namespace torvan::sim {
namespace {

using namespace callayout;

// Signal words: d1 + d2 is held at this sum, so one of them is always at least
// 31,000 counts above ambient.
constexpr int SignalSum = 62000;
// Ends of the ratio interval that invert searches. A curve takes part in an inversion just when
// its first and last points lie beyond -0.985 and 0.985; otherwise curveValue flags the end as
// outside and the inversion fails.
constexpr double MaxRatio = 0.985;
constexpr int AmbientSkew = 150;


// A view of one calibration curve: n + 1 consecutive (ratio, slope) pairs, so 2 * (n + 1) floats
// starting at pairs. It points into Impl::values and owns nothing.
struct Curve {
    const float* pairs = nullptr;
    int n = 0;
};

// The cells an interpolated slope is made of at one (y, other), with their weights.
struct Cells {
    Curve curve[4];
    double weight[4] = {};
    int count = 0;
    bool edge = false;  // a cell had to be replaced by one nearer the middle
};

// Linear interpolation of the slope at ratio r, with r strictly between the curve's first and last
// ratio. Anything else, NaN included, raises outside and returns the first slope as a filler. The
// flag is never cleared here, so a caller can pass one flag through several curves and test it
// once.
double curveValue(const Curve& c, double r, bool& outside)
{
    const float* p = c.pairs;
    if (!(r > p[0] && r < p[2 * c.n])) {
        outside = true;
        return p[1];
    }
    int low = 0, high = c.n;  // find i with x[i] <= r < x[i+1]
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (p[2 * mid] <= r)
            low = mid;
        else
            high = mid;
    }
    // With pairs (0.1, 2.0) and (0.3, 3.0), r = 0.15 gives 2.0 + 0.05 * 1.0 / 0.2 = 2.25.
    const double x0 = p[2 * low], y0 = p[2 * low + 1], x1 = p[2 * low + 2], y1 = p[2 * low + 3];
    return y0 + (r - x0) * (y1 - y0) / (x1 - x0);
}

}  // namespace

// Holds the float array and an index of pointers into its buffer. The values must therefore not be
// resized or replaced after index() has run.
struct ForwardModel::Impl {
    DeviceType family;
    const Family* layout;
    std::vector<float> values;
    // [block][row * columns + column]: first pair of the cell's curve, or null.
    std::array<std::vector<const float*>, BlockCount> cellOf;

    int columns(int b) const { return static_cast<int>(layout->columns[static_cast<std::size_t>(b)].size()); }
    const Row& row(int b, int r) const { return layout->rows[static_cast<std::size_t>(b)][static_cast<std::size_t>(r)]; }
    const float* cellAt(int b, int r, int c) const
    {
        return cellOf[static_cast<std::size_t>(b)][static_cast<std::size_t>(r * columns(b) + c)];
    }

    // Walks the array in file order (block, row, column within the row's first..last) and notes
    // where each curve starts. Nothing in the data marks these starts: they follow from the point
    // counts alone, so a wrong n or column range in the layout would shift all later curves.
    void index()
    {
        // Checked before any pointer is made, since the walk below does no bounds check of its
        // own. Surplus values at the end are accepted.
        if (values.size() < layout->valueCount)
            throw std::invalid_argument("calibration values too short for the family");
        std::size_t offset = 0;
        const int rows = static_cast<int>(layout->levels.size());
        for (int b = 0; b < BlockCount; ++b) {
            auto& cells = cellOf[static_cast<std::size_t>(b)];
            cells.assign(static_cast<std::size_t>(rows * columns(b)), nullptr);
            for (int r = 0; r < rows; ++r)
                for (int c = row(b, r).first; c <= row(b, r).last; ++c) {
                    cells[static_cast<std::size_t>(r * columns(b) + c)] = values.data() + offset;
                    // A curve with n = 10 has 11 points, so the next one starts 22 floats further
                    // on.
                    offset += static_cast<std::size_t>(row(b, r).n + 1) * 2;
                }
        }
    }

    Curve curve(int b, int r, int c) const { return {cellAt(b, r, c), row(b, r).n}; }

    // Which curves the program interpolates between at (y, other), and how.
    Cells cells(int b, double y, double other) const
    {
        const double* L = layout->levels.data();
        const double* B = layout->columns[static_cast<std::size_t>(b)].data();
        const int rows = static_cast<int>(layout->levels.size());
        const int nb = columns(b);

        // First level not below y, so L[j-1] < y <= L[j]. Below the first or above the last level
        // there is no pair of rows to blend, and the border row is used alone.
        int j = static_cast<int>(std::lower_bound(L, L + rows, y) - L);
        bool rowEdge = (j == 0 || j == rows);
        if (j == rows)
            j = rows - 1;
        // The same search among the columns, with the same treatment at both ends.
        int k = static_cast<int>(std::lower_bound(B, B + nb, other) - B);
        bool colEdge = (k == 0 || k == nb);
        if (k == nb)
            k = nb - 1;

        Cells out;
        const int mid = (nb + 1) / 2;
        // Rows do not fill all columns. An empty cell is left by stepping towards the middle
        // column, which ends only because a row has a curve there; a layout without one would keep
        // this loop going.
        while (cellAt(b, j, k) == nullptr) {
            out.edge = true;
            k += (k < mid) ? 1 : -1;
        }
        auto has = [&](int r, int c) { return r >= 0 && c >= 0 && cellAt(b, r, c) != nullptr; };
        if (k > 0 && !has(j, k - 1))
            colEdge = true;
        if (j > 0 && !has(j - 1, k))
            rowEdge = true;
        // If just the diagonal neighbour is missing, both directions are given up and the single
        // cell (j, k) remains, rather than blending three corners whose weights would not add up
        // to 1.
        if (j > 0 && k > 0 && !has(j - 1, k - 1))
            rowEdge = colEdge = true;

        // Weights of the upper row and column; 1.0 means no blending in that direction. For f =
        // 0.75 and g = 0.5 the four cells get 0.375, 0.125, 0.375 and 0.125, which add up to 1.
        const double f = rowEdge ? 1.0 : (y - L[j - 1]) / (L[j] - L[j - 1]);
        const double g = colEdge ? 1.0 : (other - B[k - 1]) / (B[k] - B[k - 1]);
        auto add = [&](int r, int c, double w) {
            // Zero weights are dropped, so a curve that contributes nothing cannot raise the
            // outside flag in slopeAt. This happens when y or other falls exactly on a level or
            // breakpoint.
            if (w != 0.0) {
                out.curve[out.count] = curve(b, r, c);
                out.weight[out.count] = w;
                ++out.count;
            }
        };
        add(j, k, f * g);
        if (!rowEdge)
            add(j - 1, k, (1.0 - f) * g);
        if (!colEdge)
            add(j, k - 1, f * (1.0 - g));
        if (!rowEdge && !colEdge)
            add(j - 1, k - 1, (1.0 - f) * (1.0 - g));
        if (out.count == 0)
            add(j, k, 1.0);
        return out;
    }

    // Blends the slopes of the chosen curves at one common ratio. One curve that does not reach r
    // is enough to set outside.
    static double slopeAt(const Cells& c, double r, bool& outside)
    {
        double s = 0.0;
        for (int i = 0; i < c.count; ++i)
            s += c.weight[i] * curveValue(c.curve[i], r, outside);
        return s;
    }

    // The ratio at which the interpolated curve of the cells gives `slope`.
    static bool invert(const Cells& c, double slope, double& ratio)
    {
        bool outside = false;
        double lo = -MaxRatio, hi = MaxRatio;
        const double sLo = slopeAt(c, lo, outside), sHi = slopeAt(c, hi, outside);
        // Written as a negated range test so that a NaN slope is refused too. On failure ratio is
        // still set to one end of the interval, which lets frame produce words for positions it
        // reports as outside.
        if (outside || !(slope >= sLo && slope <= sHi)) {
            ratio = slope < sLo ? lo : hi;
            return false;
        }
        // Bisection, which needs a blended slope that rises with the ratio. The interval starts
        // 1.97 wide and falls below 1e-13 after 45 halvings, so the count of 80 is just an upper
        // bound.
        for (int i = 0; i < 80 && hi - lo > 1e-13; ++i) {
            const double m = 0.5 * (lo + hi);
            if (slopeAt(c, m, outside) < slope)
                lo = m;
            else
                hi = m;
        }
        ratio = 0.5 * (lo + hi);
        return true;
    }

    // Turns a position into the slope seen by the block's sensor, picks the curves by y and the
    // remaining coordinate, then inverts them. The middle sensors measure x against y and use z to
    // choose the column; the top and bottom ones measure z and use x. A y that makes the divisor
    // zero gives an infinite or NaN slope, which invert refuses.
    bool sensorRatio(int b, double x, double y, double z, double& ratio) const
    {
        const bool red = (b == MiddleRed || b == TopRed || b == BottomRed);
        const Constants& K = red ? layout->red : layout->blue;
        double slope = 0.0, other = 0.0;
        switch (b) {
        case MiddleRed:
        case MiddleBlue:
            slope = x / y;
            other = z;
            break;
        case TopRed:
        case TopBlue:
            slope = (z + K.k4) / (y + K.k1);
            other = x;
            break;
        default:
            slope = (z - K.k3) / (y - K.k2);
            other = x;
            break;
        }
        const Cells c = cells(b, y, other);
        const bool ok = invert(c, slope, ratio);
        // A ratio found on a substituted cell is still handed back, but counts as not covered.
        return ok && !c.edge;
    }
};

ForwardModel::ForwardModel(DeviceType family, int variant)
    : ForwardModel(family, generateCalibration(family, variant))
{
}

ForwardModel::ForwardModel(DeviceType family, std::vector<float> calValues) : impl_(std::make_unique<Impl>())
{
    // Any family other than WorldSid5th is treated as WorldSid. The layout and the values must
    // both be in place before index() runs.
    impl_->family = family == WorldSid5th ? WorldSid5th : WorldSid;
    impl_->layout = &callayout::family(impl_->family);
    impl_->values = std::move(calValues);
    impl_->index();
}

ForwardModel::~ForwardModel() = default;

DeviceType ForwardModel::family() const { return impl_->family; }
const std::vector<float>& ForwardModel::calValues() const { return impl_->values; }

bool ForwardModel::sensorRatio(int block, double x, double y, double z, double& ratio) const
{
    return impl_->sensorRatio(block, x, y, z, ratio);
}

std::uint32_t ForwardModel::frame(const CalLeds& leds, const AmbientCounts& ambient, std::uint16_t* words,
                                  int noiseCounts, std::uint32_t noiseSeed) const
{
    std::fill(words, words + 120, std::uint16_t{0});
    int first[6], second[6];
    for (int a = 0; a < 6; ++a) {
        const int level = std::min<int>(ambient[static_cast<std::size_t>(a)], 3000);
        second[a] = level;
        // The first word of the pair stops at zero for weak light: a level of 100 gives (0, 100),
        // a level of 1000 gives (850, 1000).
        first[a] = std::max(0, level - AmbientSkew);
        words[RawFrameLayout::ambientPair[a]] = static_cast<std::uint16_t>(first[a]);
        words[RawFrameLayout::ambientPair[a] + 1] = static_cast<std::uint16_t>(second[a]);
    }
    std::uint32_t noise = noiseSeed * 2654435761u + 12345u;
    auto jitter = [&]() {
        if (noiseCounts <= 0)
            return 0;
        // The state advances once for each word with a signal, so the same seed and inputs give
        // the same frame, while failing a sensor changes the jitter of those after it. With
        // noiseCounts = 5 the remainder is 0 to 10 and the result -5 to 5.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<int>((noise >> 8) % static_cast<std::uint32_t>(2 * noiseCounts + 1)) - noiseCounts;
    };
    std::uint32_t outside = 0;
    for (int led = 0; led < 18; ++led) {
        const CalLed& p = leds[static_cast<std::size_t>(led)];
        const int u = led % 9;
        const int set = led / 9;
        const bool red = set == 0;
        // Top, bottom, middle: the same order as the ambient levels and the failedSensors bits, so
        // s indexes all three. LED 10 is u = 1 in set 1 and uses the blue ambients 3 to 5.
        const int blocks[3] = {red ? TopRed : TopBlue, red ? BottomRed : BottomBlue, red ? MiddleRed : MiddleBlue};
        // A separate box test is needed because cells() holds the border curve beyond the ends of
        // its tables without setting edge, so sensorRatio can succeed there.
        bool inside = p.y >= 22.0 && p.y <= 130.0 && p.x >= -159.0 && p.x <= 159.0 && p.z >= -162.0 && p.z <= 114.0;
        for (int s = 0; s < 3; ++s) {
            const int i = RawFrameLayout::ledPair[u][set * 3 + s];
            const int a = set * 3 + s;
            int d1, d2;
            if (p.failedSensors & (1 << s)) {
                d1 = d2 = 100;  // no signal
            } else {
                double ratio = 0.0;
                if (!impl_->sensorRatio(blocks[s], p.x, p.y, p.z, ratio))
                    inside = false;
                // Splits the fixed sum so that (d1 - d2) / (d1 + d2) gives the ratio back: 0.5
                // becomes 46500 and 15500. Taking d2 as the remainder keeps the sum exact despite
                // rounding.
                d1 = static_cast<int>(std::lround(0.5 * SignalSum * (1.0 + ratio)));
                d2 = SignalSum - d1;
                d1 += jitter();
                d2 += jitter();
            }
            words[i] = static_cast<std::uint16_t>(std::clamp(first[a] + d1, 0, 65535));
            words[i + 1] = static_cast<std::uint16_t>(std::clamp(second[a] + d2, 0, 65535));
        }
        // One failed sensor is enough to keep the LED out of the mask, even if its other sensors
        // were out of range.
        if (!inside && p.failedSensors == 0)
            outside |= 1u << led;
    }
    return outside;
}

// The LED number splits into colour (0 to 8 red, 9 to 17 blue), rib and place along the rib. LED
// 13 has u = 4, so it is blue, on rib 1, at x = 0.
CalLed ForwardModel::restPosition(DeviceType family, int led)
{
    const callayout::Family& layout = callayout::family(family);
    const int u = led % 9;
    const bool red = led < 9;
    static constexpr double alongRib[3] = {-50.0, 0.0, 50.0};
    CalLed p;
    p.x = alongRib[u % 3];
    p.y = family == WorldSid5th ? 85.0 : 95.0;
    p.z = red ? layout.startZRed[static_cast<std::size_t>(u / 3)] : layout.startZBlue[static_cast<std::size_t>(u / 3)];
    return p;
}

CalLeds ForwardModel::crashPulse(DeviceType family, double timeMs, double peakMm, double startMs, double durationMs)
{
    CalLeds leds;
    double shape = 0.0;
    // The duration test also guards the division below. With the default times the peak comes at 5
    // + 30 = 35 ms.
    if (durationMs > 0.0 && timeMs > startMs && timeMs < startMs + durationMs)
        shape = std::sin(std::numbers::pi * (timeMs - startMs) / durationMs);
    for (int led = 0; led < 18; ++led) {
        CalLed p = restPosition(family, led);
        const int u = led % 9;
        // The factor runs from 0.8 to 1.0, so no LED exceeds a positive peakMm. At the default
        // peak LED 4 moves 40 mm and LED 5 moves 32 mm.
        const double d = peakMm * shape * (0.8 + 0.05 * (led % 5));
        p.y -= d;
        p.x += 0.12 * d * (u % 3 - 1) + 0.05 * d;
        p.z += 0.04 * d * (u / 3 - 1);
        leds[static_cast<std::size_t>(led)] = p;
    }
    return leds;
}

CalLeds calLeds(const std::array<LedPoint, 18>& leds)
{
    CalLeds c;
    for (std::size_t k = 0; k < 18; ++k) {
        c[k].x = leds[k].x;
        c[k].y = leds[k].y;
        c[k].z = leds[k].z;
        // All three bits set also keeps an unseen LED out of the mask that frame returns.
        c[k].failedSensors = leds[k].seen ? 0 : 7;
    }
    return c;
}

namespace {

// Adapts the model to the frame source interface. The curves are built once in the constructor and
// reused for each frame; no jitter is added, and the mask of outside LEDs is dropped.
class CalibratedFrameSource : public RawFrameSource {
public:
    CalibratedFrameSource(DeviceType family, int variant) : model_(family, variant), variant_(variant) {}
    void frame(const std::array<LedPoint, 18>& leds, const AmbientCounts& ambient,
               std::uint16_t* words120) const override
    {
        model_.frame(calLeds(leds), ambient, words120);
    }
    std::string name() const override
    {
        return std::string(model_.family() == WorldSid5th ? "calibrated WorldSID 5th" : "calibrated WorldSID") +
               (variant_ ? " (right)" : " (left)");
    }

private:
    ForwardModel model_;
    int variant_;
};

}  // namespace

std::unique_ptr<RawFrameSource> makeCalibratedFrameSource(DeviceType family, int variant)
{
    return std::make_unique<CalibratedFrameSource>(family, variant);
}

}  // namespace torvan::sim
