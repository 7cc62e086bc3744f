// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ISO test objects and positions the operator chooses from, and the ones a
// fresh screen set-up selects for an installation. The test objects are the
// lines of "isotestobject.txt" in the working folder; an entry's code is its
// first character.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "processing/InstrumentProfile.h"

namespace torvan::session {

inline constexpr const char* TestObjectFile = "isotestobject.txt";
inline constexpr std::size_t TestObjectLineLength = 48;  // characters of a line that are used
inline constexpr std::size_t TestObjectMinLength = 3;    // shorter lines are ignored

// The test objects of the file: lines ended by CR and/or LF, cut to 48
// characters (the rest of a long line is not a line of its own), lines shorter
// than 3 characters dropped. Empty when the file cannot be opened.
std::vector<std::string> readTestObjects(const std::filesystem::path& file);

// A test object the operator adds: false (nothing added) for a text of fewer
// than 3 characters; else it is appended to the file, after a line feed (a file
// that cannot be written keeps the object for this run only).
bool addTestObject(const std::filesystem::path& file, const std::string& text);

// The ISO positions, code first ("0 - Other", "1 - Front Left", ...).
std::span<const std::string_view> isoPositions();

// The test object entry a screen set-up selects: the installation's own entry
// when the list has it, else the entry selected before (`current`, -1 none).
int testObjectEntryFor(const InstrumentProfile& profile, std::size_t entries, int current);
// The position entry it selects.
inline int positionEntryFor(const InstrumentProfile& profile) { return profile.positionEntry; }

// The code of an entry; a blank for none, which keeps the codes' layout.
char entryCode(std::string_view entry);

// The test object and position codes a fresh screen set-up gives a type with
// these test objects (as the window starts: the first entry selected).
char defaultTestObject(const InstrumentProfile& profile, const std::vector<std::string>& objects);
char defaultPosition(const InstrumentProfile& profile);

}  // namespace torvan::session
