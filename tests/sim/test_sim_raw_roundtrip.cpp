// SPDX-License-Identifier: GPL-3.0-or-later
// The raw words of a WorldSID above serial 100 agree with its converted data:
// RAWDUMP through the program's triangulation with the instrument's calibration
// gives back what DUMPBINA reports, over a whole crash pulse.
#include "SimTestSupport.h"

#include "processing/Calibration.h"
#include "processing/Triangulation.h"
#include "sim/cal/CalLayout.h"
#include "sim/cal/CalibrationGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <bit>
#include <cstring>
#include <cmath>
#include <cstdint>

using namespace simtest;

namespace {

// Splits a binary reply into 16-bit words, low byte first. A record is 2 * perRecord data bytes
// plus one checksum byte, so 120 words take 241 bytes and 60 words take 121. The checksum bytes
// are left out of the result, so word i of record r is at r * perRecord + i. The caller must pass
// at least records * rb bytes, since the length is not looked at here.
std::vector<std::uint16_t> words(const std::string& bytes, int perRecord, long long records, int& badChecksums)
{
    const std::size_t rb = 2 * static_cast<std::size_t>(perRecord) + 1;
    std::vector<std::uint16_t> out;
    badChecksums = 0;
    for (long long r = 0; r < records; ++r) {
        // Read as unsigned char, because a signed char of 0x80 or more would sign-extend and spoil
        // both the joined word and the sum.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + static_cast<std::size_t>(r) * rb;
        unsigned sum = 0;
        for (int i = 0; i < perRecord; ++i) {
            out.push_back(static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
            sum += p[2 * i] + p[2 * i + 1];
        }
        // The checksum is the low 8 bits of the sum of the record's data bytes: 0xFF and 0x02 add
        // up to 0x101, so the last byte must be 0x01.
        if ((sum & 0xFF) != p[rb - 1]) ++badChecksums;
    }
    return out;
}

// Uploads the curves of the given side as the PC does: command, then the bytes.
void upload(Client& c, const std::vector<float>& values, bool right)
{
    std::string bytes;
    for (float v : values) {
        // Shifting the bit pattern fixes the byte order whatever the host uses: 1.0f is 0x3F800000
        // and goes out as 00 00 80 3F.
        const auto u = std::bit_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    // The command announces the byte count and the data sum. Its own reply is consumed here, so
    // that the line read after the data is the closing answer.
    ask(c, frame(right ? "CALLOADRIGHT" : "CALLOADLEFT", {static_cast<long long>(bytes.size()), sum256(bytes)}));
    c.send(bytes);
    const Reply done = splitReply(c.readLine(20000));
    ASSERT_EQ(done.fields, std::vector<std::string>{"OK"});
}

// uploadedVariant >= 0: the curves of that variant are uploaded as the right side's file first.
void checkRoundTrip(int address, const char* type, torvan::DeviceType family, bool left, int uploadedVariant = -1)
{
    auto o = options(address);
    o.typeText = type;
    o.serialNumber = "123";
    o.leftSide = left;
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    // The calibration used for checking must be the variant the simulator draws its raw words
    // from: the mounted side's own, unless an upload replaces it below.
    int variant = torvan::sim::variantForDirection(left ? "Left Side" : "Right Side");
    if (uploadedVariant >= 0) {
        upload(c, torvan::sim::generateCalibration(family, uploadedVariant), true);
        variant = uploadedVariant;
    }
    const long long records = 700;  // -5 .. 65 ms: the whole pulse
    // The reply gives the words per record and the record count; 700 records over 70 ms is 10 per
    // millisecond.
    ASSERT_EQ(ask(c, frame("RAWDUMP", {-5, 65})).fields, (std::vector<std::string>{"120", "700"}));
    int bad = 0;
    // All 241 * 700 = 168,700 bytes have to be read before the next command, or the remainder
    // would be taken for its reply.
    const auto raw = words(c.readBytes(241 * records, 20000), 120, records, bad);
    ASSERT_EQ(bad, 0);
    ASSERT_EQ(ask(c, frame("DUMPBINA", {-5, 65})).fields, (std::vector<std::string>{"60", "700"}));
    const auto conv = words(c.readBytes(121 * records, 20000), 60, records, bad);
    ASSERT_EQ(bad, 0);

    torvan::Calibration cal;
    std::string error;
    ASSERT_TRUE(cal.build(family, torvan::sim::generateCalibration(family, variant), &error))
        << error;
    // Declared outside the loop so that the same state object goes into each call, with the
    // records in time order.
    torvan::ConversionState state;
    double worst = 0.0;
    for (long long r = 0; r < records; ++r) {
        double result[54];
        std::uint16_t ambient[6];
        torvan::process_data(cal, state, 1, raw.data() + r * 120, result, ambient);
        for (int k = 0; k < 18; ++k) {
            // The two sides order their triples differently: the converted record lists all nine u
            // of set 0 and then those of set 1, while result keeps both sets of one u together.
            // For k = 10, u is 1 and set is 1, so converted words 30 to 32 are compared with
            // result[9] to result[11].
            const int u = k % 9, set = k / 9;
            for (int a = 0; a < 3; ++a) {
                const double got = result[u * 6 + set * 3 + a];
                // Converted positions are signed hundredths, so the word must become int16 before
                // the division: 0xFF9C is -100 and gives -1.00, not 654.36.
                const double want = static_cast<std::int16_t>(conv[static_cast<std::size_t>(r * 60 + k * 3 + a)]) / 100.0;
                // Only the largest deviation is kept and checked once at the end; a check per
                // value could print 700 * 54 = 37,800 failures.
                worst = std::max(worst, std::fabs(got - want));
            }
        }
        // The last six converted words, 54 to 59, hold half the ambient value, so 100 there
        // accepts an ambient from 198 to 202.
        for (int j = 0; j < 6; ++j)
            EXPECT_NEAR(ambient[j], 2.0 * conv[static_cast<std::size_t>(r * 60 + 54 + j)], 2.0) << "record " << r;
    }
    EXPECT_LT(worst, 0.1) << type << (left ? " left" : " right");
}

}  // namespace

TEST(SimRawRoundTrip, WorldSidRawWordsTriangulateToItsConvertedPositions)
{
    checkRoundTrip(60, "WorldSID", torvan::WorldSid, true);
    checkRoundTrip(61, "WorldSID", torvan::WorldSid, false);
}

TEST(SimRawRoundTrip, WorldSid5thRawWordsTriangulateToItsConvertedPositions)
{
    checkRoundTrip(62, "WorldSID 5th", torvan::WorldSid5th, true);
}

TEST(SimRawRoundTrip, AfterACalibrationUploadRawWordsFollowTheUploadedFile)
{
    // Mounted left and given, as its right-side file, curves of the left variant: the
    // raw words now agree with the uploaded curves, not with the right side's own.
    checkRoundTrip(63, "WorldSID", torvan::WorldSid, true, 0);
}

TEST(SimProgram, MakeCalWritesTheFileUnderTheProgramsName)
{
    ensureApp();
    // The process id keeps test processes running at the same time out of each other's directory.
    const QString dir = QDir::temp().filePath(QStringLiteral("torvan-sim-makecal-%1").arg(QCoreApplication::applicationPid()));
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    struct Case {
        const char* type;
        const char* side;
        const char* name;
        qint64 bytes;
    } cases[] = {
        {"WorldSID", "Left Side", "SN123_01-15-2026_Left Side_cal.bin", 611'870LL * 4},
        {"WorldSID 5th", "Right Side", "SN123_01-15-2026_Right Side_cal.bin", 427'768LL * 4},
    };
    for (const auto& k : cases) {
        QProcess p;
        p.start(QString::fromUtf8(TORVAN_SIM_BINARY),
                {"make-cal", "--type", k.type, "--serial", "123", "--cal-date", "01-15-2026", "--side", k.side, "--dir", dir});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QFileInfo file(QDir(dir).filePath(QString::fromUtf8(k.name)));
        EXPECT_TRUE(file.exists()) << k.name;
        EXPECT_EQ(file.size(), k.bytes) << k.name;
        // The file holds exactly the curves the simulator's raw words come from.
        QFile f(file.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto family = std::string(k.type).find("5th") != std::string::npos ? torvan::WorldSid5th : torvan::WorldSid;
        const auto values = torvan::sim::generateCalibration(family, torvan::sim::variantForDirection(k.side));
        // Comparing the sizes first also keeps the reads at 4 * i below inside the array.
        ASSERT_EQ(static_cast<qint64>(values.size()) * 4, bytes.size());
        // A sample is enough here: the stride of 9973 checks 62 of the 611,870 values and 43 of
        // the 427,768.
        for (std::size_t i = 0; i < values.size(); i += 9973) {
            float v;
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * i;
            // The top byte is widened to unsigned before the shift, since as an int a value of
            // 0x80 or more would be shifted into the sign bit.
            const std::uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
            std::memcpy(&v, &u, 4);
            EXPECT_EQ(v, values[i]) << "value " << i;
        }
    }
    QDir(dir).removeRecursively();
}

TEST(SimCalibration, ItsOwnLayoutAddsUpToTheFileOfEachFamily)
{
    namespace cl = torvan::sim::callayout;
    for (torvan::DeviceType t : {torvan::WorldSid, torvan::WorldSid5th}) {
        const cl::Family& f = cl::family(t);
        // The count worked out from the layout must equal the stated one, and both families are
        // then pinned to fixed totals, the same ones the make-cal test uses for its file sizes.
        EXPECT_EQ(cl::countValues(f), f.valueCount);
        for (const auto& rows : f.rows)
            EXPECT_EQ(rows.size(), f.levels.size());
    }
    EXPECT_EQ(cl::family(torvan::WorldSid).valueCount, 611'870u);
    EXPECT_EQ(cl::family(torvan::WorldSid5th).valueCount, 427'768u);
}
