// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the program does with the instrument over its link: open and close
// it, exchange commands, read the identity and status, run a recording and
// download it.

#include "device/AppState.h"
#include "device/Connection.h"
#include "device/DeviceInfo.h"
#include "device/Download.h"
#include "device/Frame.h"
#include "device/Link.h"
#include "device/RecordingControl.h"
