// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LivePositions.h"

#include <charconv>
#include <string>

#include "device/Device.h"

namespace torvan::app {

namespace {

// The instrument takes a while to gather fresh positions from every sensor.
constexpr int PositionTimeoutMs = 5000;

struct TimeoutScope {
    AppState& app;
    explicit TimeoutScope(AppState& a) : app(a)
    {
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(PositionTimeoutMs);
    }
    ~TimeoutScope()
    {
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(linkdefaults::TimeoutMs);
    }
};

}  // namespace

int getPoints(AppState& app, Operator& op, int& count, std::array<double, MaxLivePositions>& values)
{
    const TimeoutScope timeout(app);
    std::string buffer(commands::CurrentPositions);
    if (sendRcv(app, op, buffer) != 0) {
        values.fill(0.0);
        return -1;
    }
    std::string first, second;
    if (Parser("CURRENT_POSITIONS", buffer, first, second) != 0) {
        op.message("COMM ERROR", "Comm Error getting current positions");
        return -1;
    }
    // More values than 18 LEDs have cannot be held; the rest is dropped.
    const int announced = leadingValue(first);
    const int n = announced < 0 ? 0 : (announced > MaxLivePositions ? MaxLivePositions : announced);
    const char* p = second.data();
    const char* end = second.data() + second.size();
    int got = 0;
    for (; got < n && p < end; ++got) {
        while (p < end && *p == ' ')
            ++p;
        double v = 0.0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc())
            break;
        values[static_cast<std::size_t>(got)] = v;
        p = next + 1;  // one separator character after each number
    }
    for (int i = got; i < n; ++i)
        values[static_cast<std::size_t>(i)] = 0.0;
    count = n;
    return 0;
}

}  // namespace torvan::app
