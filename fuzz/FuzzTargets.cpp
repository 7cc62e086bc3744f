// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzTargets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "session/LedCodes.h"
#include "config/ReadINIfile.h"
#include "device/Connection.h"
#include "device/Download.h"
#include "device/Frame.h"
#include "device/Service.h"
#include "discovery/FindTorvan.h"
#include "common/Ipv4.h"
#include "files/GetFileData.h"
#include "files/ReaderInternals.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "processing/Calibration.h"
#include "processing/ConvertWorldsidData.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"

namespace torvan::fuzz {

namespace {

std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// ---------------------------------------------------------------- the link

// An instrument that has already said everything it will say: the reply line and
// the stream come from the input; when they run out a read times out, or the
// connection is lost.
class ReplayLink : public Link {
public:
    ReplayLink(std::string_view bytes, bool lostAtEnd) : bytes_(bytes), lostAtEnd_(lostAtEnd) {}

    int write(std::string_view) override { return closed_ ? LinkLost : LinkOk; }
    int readLine(std::string& out, std::size_t maxBytes) override
    {
        out.clear();
        while (out.size() < maxBytes && pos_ < bytes_.size()) {
            const char c = bytes_[pos_++];
            out += c;
            if (c == '\n')
                return LinkOk;
        }
        if (out.size() == maxBytes)
            return LinkOk;
        return ranOut();
    }
    int readRaw(char* buffer, std::size_t n, std::size_t& got) override
    {
        got = std::min(n, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, got);
        pos_ += got;
        return got == n ? LinkOk : ranOut();
    }
    void setTimeoutMs(int ms) override { timeout_ = ms; }
    int timeoutMs() const override { return timeout_; }
    void clear() override {}
    void close() override { closed_ = true; }

private:
    int ranOut() const { return lostAtEnd_ ? LinkLost : LinkError; }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool lostAtEnd_;
    bool closed_ = false;
    int timeout_ = linkdefaults::TimeoutMs;
};

// ---------------------------------------------------------------- calibration

// The generated calibration of each family, built once: an input's edits are
// made in the built values themselves and undone afterwards, since the grids
// depend on the family's layout alone and a copy of 600,000 values per input
// would cost more than everything else the input runs.
struct CalibrationBase {
    Calibration built[2];
    std::array<std::uint16_t, 2 * 120> frames{};
    CalibrationBase()
    {
        check(built[0].build(WorldSid, sim::generateCalibration(WorldSid)), "the generated calibration builds");
        check(built[1].build(WorldSid5th, sim::generateCalibration(WorldSid5th)), "the generated calibration builds");
        const sim::ForwardModel model(WorldSid);
        const sim::AmbientCounts ambient{300, 310, 320, 400, 410, 420};
        model.frame(sim::ForwardModel::crashPulse(WorldSid, -5.0), ambient, frames.data());
        model.frame(sim::ForwardModel::crashPulse(WorldSid, 30.0), ambient, frames.data() + 120);
    }
};

// Edits (index, float bits) of a built calibration's values, undone when it ends.
class CalibrationEdits {
public:
    CalibrationEdits(const Calibration& cal, std::string_view edits)
        // The object is not const; only its accessor is.
        : values_(const_cast<std::vector<float>&>(cal.values()))
    {
        for (std::size_t i = 0; i + 8 <= edits.size() && !values_.empty(); i += 8) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(edits.data() + i);
            const std::size_t at = le32(p) % values_.size();
            const std::uint32_t bits = le32(p + 4);
            undo_.emplace_back(at, values_[at]);
            std::memcpy(&values_[at], &bits, sizeof bits);
        }
    }
    ~CalibrationEdits()
    {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            values_[it->first] = it->second;
    }
    CalibrationEdits(const CalibrationEdits&) = delete;
    CalibrationEdits& operator=(const CalibrationEdits&) = delete;

private:
    std::vector<float>& values_;
    std::vector<std::pair<std::size_t, float>> undo_;
};

const CalibrationBase& calibrationBase()
{
    static const CalibrationBase base;
    return base;
}

// Every curve the grids point at lies inside the loaded values.
void checkGrids(const Calibration& cal)
{
    const std::vector<float>& v = cal.values();
    const float* begin = v.data();
    const float* end = v.data() + v.size();
    for (int b = 0; b < CalBlockCount; ++b) {
        const CurveGrid& g = cal.grid(b);
        check(g.rows >= 0 && g.rows <= CalMaxRows, "grid rows within the capacity");
        check(g.columnsPlusOne >= 0 && g.columnsPlusOne <= CalMaxBreakpoints + 1, "grid columns within the capacity");
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.columnsPlusOne; ++c) {
                const float* curve = g.curve[r][c];
                if (!curve)
                    continue;
                check(curve >= begin && curve + 2 * (g.pointCount[r] + 1) <= end, "curve inside the calibration values");
            }
    }
}

// ---------------------------------------------------------------- the files

const Config& readerConfig()
{
    static const Config config = [] {
        Config c;
        static const char* ribs[6] = {"SHRI", "TRRI", "TRRI", "TRRI", "ABRI", "ABRI"};
        static const char* fine[6] = {"00", "01", "02", "03", "01", "02"};
        for (int n = 0; n < 18; ++n) {
            const std::string base = std::string(ribs[n / 3]) + " " + fine[n / 3] + " ";
            c.wsidLeftCodes[n] = base + (n % 3 == 0 ? "LE" : n % 3 == 1 ? "LM" : "LF");
            c.wsidRightCodes[n] = base + (n % 3 == 0 ? "RE" : n % 3 == 1 ? "RM" : "RF");
            c.altWsNames[n] = std::string("WS_") + ribs[n / 3] + "_" + fine[n / 3] + std::to_string(n % 3);
        }
        for (int r = 0; r < 12; ++r) {
            c.h3Codes[r] = "RIBS 0" + std::to_string(r % 6 + 1) + (r < 6 ? " LE" : " RI");
            c.altH3Names[r] = "H3_Rib" + std::to_string(r % 6 + 1) + (r < 6 ? "L" : "R");
        }
        for (int p = 0; p < 10; ++p)
            c.altIsoPosn[p] = "P" + std::to_string(p);
        return c;
    }();
    return config;
}

// A fresh folder for one input's files.
std::filesystem::path freshFolder(const char* name)
{
    const std::filesystem::path dir = scratchFolder() / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

// Reads `path` into a data set that holds something already: a refused file leaves
// it exactly as it was; an accepted one holds what its shape says.
int readBack(const std::string& path, const FileReadHooks& hooks)
{
    DataSet record;
    fillBeforeRecord(record);
    const std::uint64_t before = fingerprint(record);
    QuietOperator op;
    const int rc = ReadDataFile(record, path, readerConfig(), op, hooks);
    if (rc != 0) {
        check(fingerprint(record) == before, "a refused file left the data set as it was");
        return 0;
    }
    check(record.columnCount > 0 && record.columnCount <= static_cast<int>(limits::IsoCodeSlots) + 1,
          "columns within the capacity");
    check(record.sampleCount >= 0, "sample count not negative");
    check(static_cast<std::size_t>(record.sampleCount) * static_cast<std::size_t>(record.columnCount) <=
              record.samples.size(),
          "samples hold what the record announces");
    check(record.samples.size() <= limits::SampleValues, "samples within the capacity");
    check(record.filePath.size() <= limits::FilePathLength, "file path within its buffer");
    for (const ChannelCode& code : record.isoCodes)
        check(code.size() <= 64, "channel codes of bounded length");
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- Parser

int fuzzParser(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::string_view names[] = {"S",        "WHO_ARE_YOU", "DUMPINFO", "ARM",     "DUMPBINA",
                                                 "RAWDUMP",  "E",           "ERASE",    "T",       "D",
                                                 "GETTRIGGER", "CALLOAD",   "LOADER",   "SERIAL_NUMBER"};
    if (size < 1)
        return 0;
    const std::string_view reply = asText(data + 1, size - 1);
    std::string_view expected = names[data[0] % std::size(names)];
    if (data[0] >= 0xF0)  // the name the reply itself carries, so the checksum path is reached
        expected = reply.substr(0, std::min(reply.find('#'), reply.size()));
    std::string first = "stale", second = "stale";
    const int rc = Parser(expected, reply, first, second);
    check(rc == 0 || rc == -1, "Parser returns 0 or -1");
    check(first.size() <= frame::MaxField && second.size() <= frame::MaxField, "fields within their buffers");
    if (rc == 0) {
        check(reply.substr(0, expected.size()) == expected && reply.size() > expected.size() &&
                  reply[expected.size()] == '#',
              "an accepted reply echoes the name");
        check(std::count(reply.begin(), reply.end(), '#') <= 4, "an accepted reply has at most two fields");
    }
    // Whatever the fields hold, reading them as numbers is safe.
    (void)decimalValue(first);
    (void)leadingValue(second);

    // A frame the program builds is one the reply check accepts, fields intact.
    if (size >= 9) {
        const auto a = static_cast<std::int32_t>(le32(data + 1));
        const auto b = static_cast<std::int32_t>(le32(data + 5));
        const std::string command = formatCommand("ARM", {a, b});
        std::string f1, f2;
        check(Parser("ARM", command, f1, f2) == 0, "a formatted command passes the reply check");
        check(decimalValue(f1) == a && decimalValue(f2) == b, "its fields read back as the arguments");
    }
    return 0;
}

// ---------------------------------------------------------------- Download

int fuzzDownload(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string_view bytes = asText(data + 1, size - 1);

    // Kept from one input to the next as the program keeps it between downloads.
    static AppState app;
    app.instrumentSession = std::make_unique<ReplayLink>(bytes, (flags & 0x10) != 0);
    app.resourceManager = true;
    app.connectionType = flags & 1;
    app.linkStatus = 3;

    QuietOperator op;
    op.twoButtonAnswer = (flags & 0x08) ? 2 : 1;
    DataSet record;
    fillBeforeRecord(record);
    const std::uint64_t before = fingerprint(record);

    DownloadRequest request;
    request.mode = std::min((flags >> 1) & 3, 2);
    request.startMs = -10;
    request.stopMs = 400;
    request.dataStartText = "-50";
    request.dataStopText = "2000";
    RawDump dump;
    const int rc = Download(app, op, record, request, &dump);
    check(op.progressDepth == 0, "the progress popup is closed on every way out");
    if (rc != 0 || request.mode == DiagnosticRawDownload) {
        check(rc == 0 || rc == -1, "Download returns 0 or -1");
        check(rc == 0 || op.popups > 0, "a failed download says why");
        check(fingerprint(record) == before, "the data set is as it was");
        if (rc == 0)
            check(dump.data.size() == static_cast<std::size_t>(dump.records) * dump.wordsPerRecord,
                  "the dump holds what was announced");
    } else {
        check(record.sampleCount >= 0 && record.columnCount >= 0, "counts not negative");
        const std::size_t words = request.mode == RawDownload ? 0 : static_cast<std::size_t>(record.columnCount);
        check(record.rawWords.size() >= static_cast<std::size_t>(record.sampleCount) * words,
              "rawWords hold what the record announces");
        check(record.rawWords.size() <= limits::RawWords + 1, "rawWords within the capacity");
    }
    if (!app.instrumentSession)
        check(app.linkStatus == -1, "a closed link is shown as no link");
    app.instrumentSession.reset();
    return 0;
}

// ---------------------------------------------------------------- calibration

int fuzzCalibration(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const CalibrationBase& base = calibrationBase();
    const int family = data[0] & 1;
    std::string_view rest = asText(data + 5, size - 5);
    std::string_view words;
    if (const std::size_t at = rest.find(PartSeparator); at != std::string_view::npos) {
        words = rest.substr(at + PartSeparator.size());
        rest = rest.substr(0, at);
    }

    // The loader, on a file of the input's own bytes: each whole value is its four
    // bytes, low byte first, and no more values are read than were asked for.
    const std::filesystem::path file = scratchFolder() / "cal.bin";
    writeFile(file, rest);
    const std::size_t asked = 64 + static_cast<std::size_t>(data[0] >> 1) * 32;
    std::vector<float> loaded;
    check(loadCalibrationValues(file.string(), loaded, asked), "a file of bytes loads");
    check(loaded.size() == std::min(rest.size() / 4, asked), "every whole value is loaded, and no more than asked for");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &loaded[i], sizeof bits);
        check(bits == le32(reinterpret_cast<const std::uint8_t*>(rest.data()) + 4 * i), "a value is its four bytes");
    }

    // The family's values cut to the count the input gives: refused when fewer
    // than its curves need, and empty then.
    const DeviceType type = family ? WorldSid5th : WorldSid;
    const Calibration& full = base.built[family];
    const std::uint32_t keep = le32(data + 1);
    if (keep != 0 && keep < full.values().size()) {
        Calibration cut;
        std::string error;
        if (!cut.build(type, std::vector<float>(full.values().begin(), full.values().begin() + keep), &error)) {
            check(!cut.loaded() && !error.empty(), "a refused calibration is empty and says why");
            return 0;
        }
        checkGrids(cut);
        return 0;
    }
    checkGrids(full);

    // With the input's edits (index, float bits) in its values: a conversion.
    const CalibrationEdits edits(full, rest);
    const Calibration& cal = full;

    // Two frames converted with it, from the input's words where it gives them.
    DataSet record;
    record.applyTypeGeometry(type);
    record.rawWords.assign(base.frames.begin(), base.frames.end());
    if (!words.empty())
        std::memcpy(record.rawWords.data(), words.data(), std::min(words.size(), record.rawWords.size() * 2));
    record.sampleCount = 2;
    record.columnCount = 60;
    record.startTimeMs = -10.0f;
    QuietOperator op;
    ConversionState state;
    ConversionOptions options;
    options.path = ConversionPath::Plain;
    const int rc = convertRawRecording(cal, record, op, Side::Left, state, options);
    check(rc == 0 || rc == 1, "the conversion returns 0 or 1");
    if (rc == 0)
        check(record.samples.size() >= static_cast<std::size_t>(record.sampleCount) * record.columnCount,
              "the converted rows fit the samples");
    return 0;
}

// ---------------------------------------------------------------- configuration

int fuzzIni(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = splitParts(asText(data, size), 2);
    const std::filesystem::path dir = freshFolder("ini");
    writeFile(dir / "Torvan_6_0.ini", parts[0]);
    if (parts.size() > 1)
        writeFile(dir / "MultipleNICs.ini", parts[1]);
    Config config;
    QuietOperator op;
    const int rc = ReadINIfile(config, op, dir);
    check(rc == 0 || rc == -1, "ReadINIfile returns 0 or -1");
    for (const auto* list : {&config.wsidLeftCodes, &config.wsidRightCodes, &config.altWsNames})
        for (const std::string& s : *list)
            check(s.size() < Config::NameBuffer, "names within their buffers");
    for (const auto* list : {&config.h3Codes, &config.altH3Names})
        for (const std::string& s : *list)
            check(s.size() < Config::NameBuffer, "names within their buffers");
    check(config.defaultStorageLocation.size() < Config::FolderBuffer &&
              config.defaultReadLocation.size() < Config::FolderBuffer,
          "folders within their buffers");
    check(config.nicToUse.size() < Config::FolderBuffer, "adapter within its buffer");
    return 0;
}

// ---------------------------------------------------------------- readers

int fuzzCsv(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path dir = freshFolder("csv");
    writeFile(dir / "T.CSV", asText(data, size));
    return readBack((dir / "T.CSV").string(), {});
}

int fuzzDiadem(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = splitParts(asText(data, size), 2);
    const std::filesystem::path dir = freshFolder("diadem");
    writeFile(dir / "T.DAT", parts[0]);
    if (parts.size() > 1)
        writeFile(dir / "T.R32", parts[1]);
    return readBack((dir / "T.DAT").string(), {});
}

int fuzzIso(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = splitParts(asText(data, size), 102);
    const std::filesystem::path dir = freshFolder("iso");
    std::filesystem::create_directories(dir / "T" / "CHANNEL");
    writeFile(dir / "T" / "T.MME", parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        char ext[24];
        std::snprintf(ext, sizeof ext, "%03zu", i - 1);
        writeFile(dir / "T" / "CHANNEL" / (i == 1 ? std::string("T.CHN") : "T." + std::string(ext)), parts[i]);
    }
    return readBack((dir / "T" / "T.MME").string(), {});
}

int fuzzRawFile(const std::uint8_t* data, std::size_t size)
{
    static const std::string noCalibration = [] {
        const std::filesystem::path dir = scratchFolder() / "nocal";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    // One file, replaced by each input: nothing else is written beside it.
    static const std::string path = [] { return (freshFolder("raw") / "T.RDF").string(); }();
    writeFile(path, asText(data, size));
    auto codeCell = [](int led) { return session::ledCodeCell(readerConfig(), WorldSid, false, 'D', '0', led + 1); };

    // Read as the Plot page reads it, where no calibration file lies: whatever the
    // file holds, the read is refused and the data set stays as it was.
    FileReadHooks hooks;
    hooks.raw.ledCodeCell = codeCell;
    hooks.raw.directionLabel = [] { return std::string("Left Side"); };
    hooks.raw.calibrationFolder = noCalibration;
    readBack(path, hooks);

    // What parses is converted as a re-processing converts it, with a calibration of
    // its family loaded once (loading 600,000 values per input would be all the
    // target did), and gets the derived channels a read adds.
    DataSet r;
    r.filePath = path;
    QuietOperator op;
    if (files::parseRawFile(r, op) != 0)
        return 0;
    check(r.sampleCount > 0, "a parsed raw data file holds samples");
    check(r.rawWords.size() >= static_cast<std::size_t>(r.sampleCount) * limits::RawWordsPerSample,
          "the raw words hold what the file announces");
    r.directionLabel = "Left Side";
    setRawFileCodes(r, codeCell);
    ConversionState state;
    ConversionOptions options;
    options.path = ConversionPath::Plain;
    const int rc = convertRawRecording(calibrationBase().built[r.deviceType == WorldSid5th ? 1 : 0], r, op, Side::Left,
                                       state, options);
    check(rc == 0 || rc == 1, "the conversion returns 0 or 1");
    if (rc != 0)
        return 0;
    if (IRTraccCalcs(r, false))
        LengthCalcs(r);
    check(r.columnCount <= columns::WithLengthChange, "no more columns than a WorldSID record has");
    check(static_cast<std::size_t>(r.sampleCount) * static_cast<std::size_t>(r.columnCount) <= r.samples.size(),
          "the samples hold what the record announces");
    return 0;
}

// ---------------------------------------------------------------- service replies and discovery

namespace {

// Datagrams that have already arrived: each socket hands out those of its port, in
// order, and then times out at once.
class ReplayTransport : public discovery::DatagramTransport {
public:
    struct Arrival {
        std::uint16_t port;
        discovery::Datagram datagram;
    };
    explicit ReplayTransport(std::vector<Arrival> arrivals) : arrivals_(std::move(arrivals)) {}

    std::unique_ptr<discovery::DatagramSocket> open(std::uint16_t port, const std::string&) override
    {
        return std::make_unique<Socket>(*this, port);
    }
    std::vector<std::string> localAddresses() override { return {"192.168.0.10"}; }
    discovery::PingResult ping(const std::string&, int) override { return discovery::PingResult::NoAnswer; }

private:
    class Socket : public discovery::DatagramSocket {
    public:
        Socket(ReplayTransport& t, std::uint16_t port) : t_(t), port_(port) {}
        bool send(const discovery::Bytes&, const std::string&, std::uint16_t) override { return true; }
        std::optional<discovery::Datagram> receive(std::size_t maxBytes, int) override
        {
            for (Arrival& a : t_.arrivals_) {
                if (a.port != port_ || a.datagram.size == 0)
                    continue;
                discovery::Datagram d = std::move(a.datagram);
                a.datagram.size = 0;
                if (d.bytes.size() > maxBytes)
                    d.bytes.resize(maxBytes);
                return d;
            }
            return std::nullopt;
        }

    private:
        ReplayTransport& t_;
        std::uint16_t port_;
    };
    std::vector<Arrival> arrivals_;
};

// The reply with the checksum its frame calls for: everything up to its last '#',
// the sum of those bytes modulo 256 in decimal, CR LF. A fuzzer seldom guesses a
// checksum; with it, the fields themselves are what it varies.
std::string withChecksum(std::string_view reply)
{
    const std::size_t hash = reply.rfind('#');
    std::string framed(reply.substr(0, hash == std::string_view::npos ? reply.size() : hash + 1));
    unsigned sum = 0;
    for (char c : framed)
        sum += static_cast<unsigned char>(c);
    return framed + std::to_string(sum % 256) + "\r\n";
}

// One reply of a service command through the link, as the instrument sent it (bit
// 7 of `count`: with its checksum made right).
int serviceReply(std::uint8_t which, std::uint8_t count, std::string_view reply)
{
    const std::string framed = (count & 0x80) ? withChecksum(reply) : std::string(reply);
    count &= 0x7F;
    AppState app;
    app.instrumentSession = std::make_unique<ReplayLink>(framed, false);
    app.resourceManager = true;
    app.connectionType = 1;
    app.linkStatus = 0;
    QuietOperator op;
    switch (which % 5) {
    case 0: {
        int n = -1;
        std::array<double, MaxLivePositions> values{};
        const int rc = getPoints(app, op, n, values);
        check(rc == 0 || rc == -1, "getPoints returns 0 or -1");
        check(rc != 0 || (n >= 0 && n <= MaxLivePositions), "no more positions than 18 LEDs have");
        break;
    }
    case 1:
    case 2: {
        LedValues values{};
        const int n = count % (AdjustableLedCount + 1);
        const int rc = which % 5 == 1 ? ShowLedRib(app, op, n, values) : ShowLedPosn(app, op, n, values);
        check(rc == 0 || rc == -1, "an LED list returns 0 or -1");
        break;
    }
    case 3: {
        const int word = GetIO(app, op);
        check(word >= -32768 && word <= 32767, "the I/O word is a 16-bit word (or -1)");
        (void)revBCIndicators(word);
        (void)revDSwitchesFromWord(word);
        break;
    }
    default: {
        std::array<int, MaxLedAdValues> values{};
        const int rc = LedAD(app, op, count % 18, count >> 5, count % (MaxLedAdValues + 2), values);
        check(rc == 0 || rc == -1, "LedAD returns 0 or -1");
        break;
    }
    }
    return 0;
}

// A search that hears the input's datagrams (each part but the last: port flag, the
// sender's four address bytes, the bytes), then the IP change datagrams of what it
// found, and the new address the last part names.
int discoveryDatagrams(std::string_view input)
{
    std::vector<ReplayTransport::Arrival> arrivals;
    const std::vector<std::string_view> parts = splitParts(input, 16);
    const std::string newAddress(parts.back());
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part.size() < 5)
            continue;
        const auto* b = reinterpret_cast<const std::uint8_t*>(part.data());
        discovery::Datagram d;
        d.sender = ipv4Text({b[1], b[2], b[3], b[4]});
        d.bytes.assign(b + 5, b + part.size());
        // A datagram may be longer than what arrives of it.
        d.size = d.bytes.size() + ((b[0] & 2) ? 1 : 0);
        if (d.size == 0)
            continue;
        arrivals.push_back({(b[0] & 1) ? discovery::AnnouncePort : discovery::QueryPort, std::move(d)});
    }
    ReplayTransport transport(std::move(arrivals));
    discovery::DiscoveryState state;
    QuietOperator op;
    discovery::FindOptions options;
    options.announceWaitMs = 0;
    const int found = discovery::findTorvan(state, transport, op, options, {});
    check(found >= 0 && found <= static_cast<int>(discovery::MaxFound), "at most four instruments are listed");
    check(found == static_cast<int>(state.foundDevices.size()), "the count is the table's");
    check(state.ownAddress.size() <= discovery::AddressCapacity, "the PC's address within its field");
    for (const discovery::FoundDevice& d : state.foundDevices) {
        check(d.address.size() <= discovery::AddressCapacity, "an address within its field");
        check(d.reply.size() <= discovery::ReplyCapacity, "a reply within its field");
        const std::array<std::uint8_t, 4> to{10, 1, 2, 3};
        check(discovery::queryChangeDatagram(d, to).size() == discovery::QueryChangeLength, "the query change's length");
        check(discovery::announceChangeDatagram(d, to).size() == discovery::AnnounceChangeLength,
              "the announced change's length");
    }
    // An address the IP change takes is one the program reads the same way again.
    if (const auto a = discovery::parseNewAddress(newAddress)) {
        check(parseIpv4(ipv4Text(*a)) == *a, "an accepted address reads back as itself");
        check((*a)[3] >= 2, "the last number of a new address is at least 2");
    }
    return 0;
}

}  // namespace

int fuzzService(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] >= 0xF0)
        return discoveryDatagrams(asText(data + 1, size - 1));
    return serviceReply(data[0], data[1], asText(data + 2, size - 2));
}

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"parser", fuzzParser}, {"download", fuzzDownload}, {"calibration", fuzzCalibration},
        {"ini", fuzzIni},       {"csv", fuzzCsv},           {"diadem", fuzzDiadem},
        {"iso", fuzzIso},       {"rawfile", fuzzRawFile},   {"service", fuzzService},
    };
    return all;
}

}  // namespace torvan::fuzz
