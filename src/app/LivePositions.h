// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The instrument's current LED positions, as the arm check and "Show Current
// XYZ's" read them.

#include <array>

#include "common/Operator.h"
#include "device/AppState.h"

namespace torvan::app {

inline constexpr int MaxLivePositions = 54;  // 18 LEDs x 3 coordinates

// "CURRENT_POSITIONS": count values in mm, LED after LED. 0, or -1 when the
// exchange failed (every value is then 0) or the reply was invalid ("COMM ERROR").
int getPoints(AppState& app, Operator& op, int& count, std::array<double, MaxLivePositions>& values);

}  // namespace torvan::app
