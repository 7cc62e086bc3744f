// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bodies of the fuzz targets. Each takes one input, runs it through the
// program's own code and checks what must hold whatever the input is (a refused
// input leaves the data set alone, nothing is kept past a buffer). The libFuzzer
// programs call them, and the reliability tests replay stored inputs through them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvan::fuzz {

using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

int fuzzParser(const std::uint8_t* data, std::size_t size);
// First byte: bit 0 TCP link, bits 1-2 the download mode, bit 3 the operator
// answers "Disconnect", bit 4 the connection is lost when the bytes run out.
// Then the reply line and the binary stream.
int fuzzDownload(const std::uint8_t* data, std::size_t size);
// First byte: the family (bit 0: WorldSid5th); bytes 1-4: little-endian count of
// values kept (0: all); then 8-byte edits (index, float bits) of a complete file;
// what remains after a separator: raw words of the frames to convert.
int fuzzCalibration(const std::uint8_t* data, std::size_t size);
int fuzzIni(const std::uint8_t* data, std::size_t size);
int fuzzCsv(const std::uint8_t* data, std::size_t size);
int fuzzDiadem(const std::uint8_t* data, std::size_t size);
int fuzzIso(const std::uint8_t* data, std::size_t size);
int fuzzRawFile(const std::uint8_t* data, std::size_t size);
// First byte below 0xF0: the service command whose reply follows the second byte
// (0 current positions, 1 and 2 the LED lists, 3 the I/O word, 4 LEDAD, by the
// first byte modulo 5; the second byte gives the count asked for, and with bit 7
// set the reply's checksum is made right). From 0xF0 on:
// discovery datagrams, each a part (see PartSeparator): a flag byte (bit 0 the
// announcing port, bit 1 the datagram longer than what arrives), the sender's
// four address bytes and the datagram; the last part is an IP change address.
int fuzzService(const std::uint8_t* data, std::size_t size);

struct Target {
    std::string_view name;
    TargetFn fn;
};
// Every target, by the name its program and its corpus folder carry.
const std::vector<Target>& targets();

}  // namespace torvan::fuzz
