// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file-system steps of writing a file safely (and soon) that the standard
// library does not promise on every platform.

#include <cstddef>
#include <cstdio>
#include <string>

namespace torvan {

// Hands what the stream holds to the system and waits until the system has it on
// the disk. False with errno set when either step failed.
bool flushToDisk(std::FILE* file);

// Asks the system to start writing bytes [offset, offset + length) of the file to
// the disk now, without waiting, so that a later flushToDisk finds little left to
// do. Only a hint: where the system has no such call it does nothing, and a
// failure shows at flushToDisk.
void startWriteBack(std::FILE* file, unsigned long long offset, std::size_t length);

// Renames `from` (a file or a folder) to `to` in one step, replacing a file of that
// name. False with the system's text in `error` when it could not be done.
bool moveIntoPlace(const std::string& from, const std::string& to, std::string& error);

}  // namespace torvan
