// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the starting corpus of every fuzz target from the program's own
// writers: exports of small data sets in each format and layout, a raw data file,
// the shipped configuration, replies and download streams as the instrument
// frames them, and calibration files with a few values changed.
//
//   torvan_fuzz_seeds OUTDIR [Torvan_6_0.ini [FOREIGN_FIXTURES]]
//
// Files other programs wrote (DIAdem headers with their data files, ISO MME
// channel files) join the reader corpora when their folder is given.
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "config/Config.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "files/RawFile.h"
#include "processing/DataSet.h"
#include "sim/Simulator.h"
#include "support/RawDownload.h"

using namespace torvan;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and raw bytes as they are on disk. A file that can't be opened gives
// an empty string, so callers can't tell it from an empty file.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The target name becomes the folder and the seed name the file, so two seeds of one target need
// different names to both survive.
void seed(const fs::path& out, const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(out / target);
    fuzz::writeFile(out / target / name, bytes);
}

// Pads to two digits so that the ISO codes built in makeRecord keep their length: 7 gives "07" and
// 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A small data set as a download leaves it: every code in place, a smooth motion,
// one LED lost for a few rows.
DataSet makeRecord(DeviceType type, int rows, int columns)
{
    DataSet r;
    r.applyTypeGeometry(type);
    r.resetTypeName();
    r.setShape(rows, columns);
    // The number of coordinates per LED also indexes the three axis letters below, so it must not
    // exceed 3.
    const int cpl = r.coordsPerLed;
    const int ledColumns = r.ledCount * cpl;
    static constexpr char axes[3] = {'X', 'Y', 'Z'};
    const std::string dummy = type == WorldSid ? "WS" : type == Hybrid50th ? "H3" : "PE";
    // Columns of one LED lie side by side. With three coordinates per LED, k = 4 is LED 2, axis Y,
    // and for WorldSid the code reads D0RIBS02LEWSDSY0, 16 characters.
    for (int k = 0; k < ledColumns; ++k)
        r.isoCodes[k] = std::string("D0RIBS") + two(k / cpl + 1) + "LE" + dummy + "DS" + axes[k % cpl] + "0";
    // The ambient codes follow directly after the LED codes. With derived channels, a = 4 gives BO
    // and BL, so D0SENSBOBL99PO00; without them, a = 0 gives D0SENSLE9999PO00. Both forms have 16
    // characters.
    for (int a = 0; a < r.ambientCount; ++a)
        r.isoCodes[ledColumns + a] = profileOf(type).derivedChannels ? std::string("D0SENS") + (a % 3 == 0 ? "TO" : a % 3 == 1 ? "BO" : "MI") +
                                                            (a < 3 ? "RE" : "BL") + "99PO00"
                                                      : std::string("D0SENS") + (a == 0 ? "LE" : "RI") + "9999PO00";
    // Codes are numbered from 0 while data column 0 holds the time, so the last code has index
    // columns - 2. Columns past the ambient ones borrow an LED code and get another direction: U
    // below 66, C from 66 to 71, L from 72. A record without such columns skips the loop.
    for (int k = ledColumns + r.ambientCount; k < columns - 1; ++k) {
        r.isoCodes[k] = r.isoCodes[k % ledColumns];
        r.isoCodes[k].setDirection(k >= 72 ? 'L' : k >= 66 ? 'C' : 'U');
    }
    // The two width tests are independent, so a wide enough record collects both suffixes, in this
    // order.
    if (columns >= columns::WithIrTracc)
        r.appendTypeNameSuffix(" w/IRT");
    if (columns >= columns::WithLengthChange)
        r.appendTypeNameSuffix(" w/Length Change");
    for (int i = 0; i < rows; ++i) {
        // The time starts at -10 ms, which has to agree with startTimeMs below.
        r.at(i, 0) = static_cast<float>(-10.0 + i * r.samplePeriodMs);
        // The column number shifts both level and phase, so no two columns carry the same curve.
        // Column 1 swings between 28.5 and 53.5.
        for (int c = 1; c < columns; ++c)
            r.at(i, c) = static_cast<float>(40.0 + c + 12.5 * std::sin(0.013 * i + c));
        // Rows 3 and 4 of the first LED drop to 9.0, well below the 28.5 the sine can reach there.
        // The shapes used in main have at least 6 rows, so both rows exist.
        if (i >= 3 && i < 5)
            for (int c = 1; c <= cpl; ++c)
                r.at(i, c) = 9.0f;
    }
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.calDate = "01-02-2025";
    r.directionLabel = "Left Side";
    r.testComment = "ATD-5";
    r.testDate = "12-31-2026";
    r.triggerMode = 1;
    r.filterCode = '0';
    r.rawFileSaved = 1;
    return r;
}

// Fills the code and name tables with distinct, predictable texts, so an export with either CSV
// layout has names to write. The alternate flag goes straight into useAltCsv.
Config seedConfig(int alternate)
{
    Config c;
    for (int n = 0; n < 18; ++n) {
        c.wsidLeftCodes[n] = "TRRI 01 LE";
        c.wsidRightCodes[n] = "TRRI 01 RI";
        c.altWsNames[n] = "WS_LED" + std::to_string(n);
    }
    for (int n = 0; n < 12; ++n) {
        // The twelve entries are six ribs on two sides: n = 7 gives "RIBS 02 RI".
        c.h3Codes[n] = "RIBS 0" + std::to_string(n % 6 + 1) + (n < 6 ? " LE" : " RI");
        c.altH3Names[n] = "H3_Rib" + std::to_string(n);
    }
    for (int p = 0; p < 10; ++p)
        c.altIsoPosn[p] = "P" + std::to_string(p);
    c.useAltCsv = alternate;
    return c;
}

// The export of `record` in `format` (0 CSV, 1 DIAdem, 2 ISO) as one input.
std::string exported(const fs::path& work, const std::string& name, DataSet record, int format, int alternate,
                     int filter, int relative)
{
    fuzz::QuietOperator op;
    const Config config = seedConfig(alternate);
    const fs::path dir = work / name;
    // Starts from an empty folder, because the ISO branch below collects channel files by number
    // and would pick up leftovers of an interrupted run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* ext = format == 0 ? ".CSV" : format == 1 ? ".DAT" : ".MME";
    const std::string path = (dir / ("T" + std::string(ext))).string();
    // The time of saving is fixed, so the seeds don't change with the clock. A failed export
    // reports the operator text and returns an empty string, which main takes as nothing to store.
    if (FileSaveTo(op, config, record, {format, filter, relative}, path, LocalTime{2026, 12, 31, 7, 8, 9}) != 0) {
        std::fprintf(stderr, "seed export %s failed: %s\n", name.c_str(), op.lastText.c_str());
        return {};
    }
    if (format == 0)
        return readAll(dir / "T.CSV");
    // The header goes first and the data file second; the foreign DIAdem files in main are packed
    // in the same order.
    if (format == 1)
        return fuzz::joinParts({readAll(dir / "T.DAT"), readAll(dir / "T.R32")});
    // The ISO export is read back from a folder named after the test, with the channel files one
    // level deeper.
    std::vector<std::string> parts = {readAll(dir / "T" / "T.MME"), readAll(dir / "T" / "CHANNEL" / "T.CHN")};
    // Channel files are numbered from T.001 upwards, and the first missing number ends the list.
    // The order of the parts is therefore the channel order.
    for (int i = 1;; ++i) {
        char ext3[8];
        std::snprintf(ext3, sizeof ext3, "%03d", i);
        const fs::path p = dir / "T" / "CHANNEL" / ("T." + std::string(ext3));
        if (!fs::exists(p))
            break;
        parts.push_back(readAll(p));
    }
    return fuzz::joinParts(parts);
}

std::string rawDataFile(const fs::path& work, int frames)
{
    DataSet r = torvan::testing::rawCrashDownload(WorldSid, "Left Side", frames);
    fs::create_directories(work / "rdf");
    // The path handed to the raw writer ends in .CSV, while the file read back is the .RDF beside
    // it.
    r.filePath = (work / "rdf" / "R.CSV").string();
    if (FileSave_Raw(r, r.filePath, r.calDate, "07:08:09") != 0)
        return {};
    return readAll(work / "rdf" / "R.RDF");
}

// A download as the instrument sends it: flags, reply line, records.
std::string downloadInput(int flags, const std::string& name, int words, int records, int badRecord = -1)
{
    // The flag byte is laid out as fuzzDownload expects: 0x03 means a TCP link with mode 1, and
    // 0x12 means mode 1 with the connection lost at the end.
    std::string out(1, static_cast<char>(flags));
    out += sim::frameLine(name, {std::to_string(words), std::to_string(records)});
    for (int r = 0; r < records; ++r) {
        unsigned sum = 0;
        for (int w = 0; w < words; ++w) {
            // Words go out low byte first, and the sum runs over bytes rather than words. For r =
            // 1 and w = 2 the value is 1059 = 0x0423, so 0x23 and 0x04 are sent and the sum grows
            // by 39.
            const auto v = static_cast<std::uint16_t>(1000 + 37 * r + 11 * w);
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
            sum += (v & 0xFF) + (v >> 8);
        }
        // One checksum byte ends the record, which makes it 2 * words + 1 bytes long. The record
        // number counts from 0, and the default of -1 matches none, so nothing is spoiled unless
        // asked for.
        out += static_cast<char>((sum + (r == badRecord ? 1 : 0)) & 0xFF);
    }
    return out;
}

std::string calibrationInput(int family, std::uint32_t keep, const std::vector<std::pair<std::uint32_t, float>>& edits,
                             const std::string& words = {})
{
    std::string out(1, static_cast<char>(family));
    // Writes the lowest byte first whatever the host's byte order: 611000 = 0x000952B8 becomes B8
    // 52 09 00.
    auto put32 = [&out](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    put32(keep);
    for (const auto& [index, value] : edits) {
        put32(index);
        std::uint32_t bits;
        // Copies the bit pattern instead of converting the number, so a NaN or an infinity reaches
        // the target unchanged.
        std::memcpy(&bits, &value, 4);
        put32(bits);
    }
    // The separator is written only when words follow, so without them the edits run to the end of
    // the input.
    if (!words.empty())
        out += std::string(fuzz::PartSeparator) + words;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [Torvan_6_0.ini]\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // Exports are first written here and then repacked as seeds. The folder lies inside the output
    // folder, so it has to go again at the end.
    const fs::path work = out / ".work";
    fs::create_directories(work);

    // Readers: every format, both CSV layouts, absolute and relative, filtered.
    struct Shape {
        const char* name;
        DeviceType type;
        int rows, columns;
    };
    const Shape shapes[] = {{"polar", Polar, 24, 15}, {"h3", Hybrid50th, 16, 27}, {"wsid", WorldSid, 6, 91}};
    int n = 0;
    for (const Shape& s : shapes) {
        for (int format = 0; format < 3; ++format) {
            // Variant 0 is plain and variant 1 relative with filter 180. Variant 2 exists for CSV
            // alone and selects the alternate layout. Three shapes thus give up to 21 exports, 7
            // for each shape.
            for (int variant = 0; variant < (format == 0 ? 3 : 2); ++variant) {
                const int alternate = format == 0 && variant == 2;
                const int relative = variant == 1;
                const std::string name = std::string(s.name) + "_" + std::to_string(format) + std::to_string(variant);
                const std::string bytes =
                    exported(work, name, makeRecord(s.type, s.rows, s.columns), format, alternate, relative ? 180 : 0, relative);
                // An export that failed was already reported; skipping it keeps an empty seed out
                // of the corpus and out of the count.
                if (bytes.empty())
                    continue;
                seed(out, format == 0 ? "csv" : format == 1 ? "diadem" : "iso", name, bytes);
                ++n;
            }
        }
    }
    if (const std::string rdf = rawDataFile(work, 4); !rdf.empty())
        seed(out, "rawfile", "wsid4", rdf);

    // Configuration: the shipped file, with and without the adapter file.
    if (argc > 2) {
        const std::string ini = readAll(argv[2]);
        seed(out, "ini", "shipped", ini);
        // The second part is the adapter section, packed as a file of its own behind the shipped
        // text.
        seed(out, "ini", "shipped_nic", fuzz::joinParts({ini, "[MultipleNICs]\nNIC To Use = 192.168.1.10\n"}));
    }

    // Replies as the instrument frames them (first byte: the expected name's index).
    const std::vector<std::pair<int, std::string>> replies = {
        {0, "S#0#201\r\n"},
        {0, "S#118\r\n"},
        {0, "S#0#200\r\n"},
        {2, "DUMPINFO#-10#400#237\r\n"},
        {3, sim::frameLine("ARM", {"NOT ERASED", "BAD"})},
        {4, sim::frameLine("DUMPBINA", {"30", "4100"})},
        {6, sim::frameLine("E", {"10", "40"})},
        {7, sim::frameLine("ERASE", {"0"})},
        {1, sim::frameLine("WHO_ARE_YOU", {"WorldSID"})},
        {0xF0, sim::frameLine("ANY", {"1", "2"})},
        {0, "S#0#0#0#7\r\n"},
    };
    for (std::size_t i = 0; i < replies.size(); ++i)
        seed(out, "parser", "reply" + std::to_string(i), std::string(1, static_cast<char>(replies[i].first)) + replies[i].second);

    // Downloads: converted, raw, diagnostic; serial and TCP; a bad record; refusals.
    seed(out, "download", "converted", downloadInput(0x02, "DUMPBINA", 30, 5));
    // The same stream as the seed before it; just bit 0 of the flags differs and selects the TCP
    // link.
    seed(out, "download", "converted_tcp", downloadInput(0x03, "DUMPBINA", 30, 5));
    seed(out, "download", "raw", downloadInput(0x04, "RAWDUMP", 120, 2));
    seed(out, "download", "diagnostic", downloadInput(0x00, "RAWDUMP", 120, 2));
    // Record 2 is the third of four, so good records stand on both sides of the one whose sum is
    // off by one.
    seed(out, "download", "badrecord", downloadInput(0x02, "DUMPBINA", 30, 4, 2));
    // The flag byte and the 18-byte reply line leave 181 of the 200 bytes for the stream. At 61
    // bytes a record that is two whole records and 59 bytes of the third.
    seed(out, "download", "short_lost", downloadInput(0x12, "DUMPBINA", 30, 6).substr(0, 200));
    // A reply line with no stream behind it, as the instrument sends when it refuses a span.
    seed(out, "download", "refused", std::string(1, '\x02') + sim::frameLine("DUMPBINA", {"BAD", "4"}));
    seed(out, "download", "overcapacity", std::string(1, '\x02') + sim::frameLine("DUMPBINA", {"1024", "4"}));

    // Calibration: complete, a few values changed, cut short, odd values.
    seed(out, "calibration", "complete", calibrationInput(0, 0, {}));
    seed(out, "calibration", "complete5th", calibrationInput(1, 0, {}));
    seed(out, "calibration", "edited", calibrationInput(0, 0, {{100, 0.0f}, {2000, -1.0f}, {50000, 1e30f}}));
    seed(out, "calibration", "nan", calibrationInput(0, 0, {{10, std::nanf("")}, {11, INFINITY}}));
    // Keeps the first 611000 values and cuts off the rest, where 0 in the other seeds keeps them
    // all.
    seed(out, "calibration", "short", calibrationInput(0, 611'000, {}));
    // The 480 bytes make 240 words of 0x1010, twice the 120 words a record holds in the raw
    // download seeds.
    seed(out, "calibration", "words", calibrationInput(0, 0, {{7, 0.5f}}, std::string(480, '\x10')));

    // Service replies (first byte: the command, second: the count asked for) as the
    // instrument frames them, and discovery datagrams from the program's own devices.
    const std::vector<std::tuple<int, int, std::string>> service = {
        {0, 0, sim::frameLine("CURRENT_POSITIONS", {"6", "10.5,20.0,-3.2,11.0,21.5,7,"})},
        {0, 0x80, sim::frameLine("CURRENT_POSITIONS", {"54", "1e3,-2.5,"})},
        {4, 0x8C, sim::frameLine("LEDAD", {"1.5,-7,300,"})},
        {1, 12, sim::frameLine("SHOW_LEDRIB", {"12", "1,2,3,4,5,6,1,2,3,4,5,6,"})},
        {2, 12, sim::frameLine("SHOW_LEDPOSN", {"12", "0,1,2,3,0,1,2,3,0,1,2,3,"})},
        {3, 0, sim::frameLine("GETIO", {"5154"})},
        {4, 12, sim::frameLine("LEDAD", {"100,200,300,400,500,600,700,800,900,1000,1100,1200,"})},
    };
    for (std::size_t i = 0; i < service.size(); ++i) {
        const auto& [command, count, reply] = service[i];
        seed(out, "service", "reply" + std::to_string(i),
             std::string{static_cast<char>(command), static_cast<char>(count)} + reply);
    }
    // Puts the flag byte and the sender's four address bytes in front of the datagram, the order
    // fuzzService reads them in.
    auto datagram = [](int flags, std::array<std::uint8_t, 4> from, const std::string& bytes) {
        std::string d(1, static_cast<char>(flags));
        for (std::uint8_t b : from)
            d += static_cast<char>(b);
        return d + bytes;
    };
    std::string identify(30, '\0');
    identify[3] = '\xF7';
    identify[28] = '\x4A';
    identify[29] = '\x01';
    std::string setup(124, '\0');
    setup[3] = '\xF9';
    // Replaces six zero bytes by six letters, so the length stays 124 and nothing after the name
    // moves.
    setup.replace(48, 6, "Torvan");
    // A first byte of 0xF0 selects the discovery path. The last part is an address text and has no
    // flag or sender bytes in front.
    seed(out, "service", "discovery",
         std::string(1, '\xF0') + fuzz::joinParts({datagram(0, {192, 168, 0, 10}, "\x00\x00\x00\xF6"),
                                                   datagram(0, {192, 168, 0, 50}, identify),
                                                   datagram(0, {192, 168, 0, 50}, setup),
                                                   datagram(1, {192, 168, 0, 60}, std::string(40, 'A')),
                                                   "192.168.002.077"}));

    // Foreign files, packed as the reader targets take them.
    if (argc > 3 && fs::is_directory(argv[3])) {
        for (const auto& entry : fs::recursive_directory_iterator(argv[3])) {
            const fs::path p = entry.path();
            // The folder name is part of the tag, so files of the same name from different folders
            // don't overwrite each other.
            const std::string tag = p.parent_path().filename().string() + "_" + p.stem().string();
            if (p.extension() == ".DAT") {
                fs::path data = p;
                data.replace_extension(".R32");
                // A header whose data file is missing still becomes a seed, with an empty second
                // part.
                seed(out, "diadem", "foreign_" + tag, fuzz::joinParts({readAll(p), fs::exists(data) ? readAll(data) : ""}));
            } else if (p.extension() == ".CHN") {
                // The empty first part takes the place of the .MME text, so the channel list and
                // the first channel stand where exported() puts them.
                std::vector<std::string> parts = {"", readAll(p)};
                fs::path first = p;
                first.replace_extension(".001");
                if (fs::exists(first))
                    parts.push_back(readAll(first));
                seed(out, "iso", "foreign_" + tag, fuzz::joinParts(parts));
            } else if (p.extension() == ".001") {
                // The same channel file also serves as input for the CSV reader, in addition to
                // the ISO seed built from its .CHN.
                seed(out, "csv", "foreign_" + tag, readAll(p));
            }
        }
    }

    fs::remove_all(work);
    // The count covers the exports of the shape loop, not the other seeds.
    std::printf("seeds written to %s (%d exports)\n", out.string().c_str(), n);
    return 0;
}
