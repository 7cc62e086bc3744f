// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DerivedFixtures.h"
#include "processing/BuildErrorCodeTable.h"
#include "processing/Butfilt.h"
#include "processing/ButfiltLanes.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedChannels.h"
#include "processing/DerivedKernels.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "processing/ThreadPool.h"

using namespace torvan;
using namespace torvan::testing;

namespace {

// Everything the derived channels leave in a record.
void expectSameDerived(const DataSet& got, const DataSet& want, const char* what)
{
    // The value loop below indexes both records by the size of the wanted one, so a difference in
    // shape has to end the comparison here.
    ASSERT_EQ(got.columnCount, want.columnCount) << what;
    ASSERT_EQ(got.sampleCount, want.sampleCount) << what;
    const std::size_t values = static_cast<std::size_t>(want.sampleCount) * want.columnCount;
    for (std::size_t v = 0; v < values; ++v)
        ASSERT_EQ(got.samples[v], want.samples[v]) << what << ": row " << v / want.columnCount << " column "
                                                   << v % want.columnCount;
    // Column 0 is time, which gets no computed offset, so its entry is not compared.
    for (int c = 1; c < want.columnCount; ++c)
        EXPECT_EQ(got.channelOffsets[c], want.channelOffsets[c]) << what << ": offset " << c;
    EXPECT_EQ(got.isoCodes, want.isoCodes) << what;
    EXPECT_EQ(got.typeName(), want.typeName()) << what;
}

// IRTraccCalcs then LengthCalcs, as the raw file reader runs them; the driver's
// one-pass form must leave exactly the same record.
DataSet withDerived(DataSet r, bool mme = false)
{
    // The copy must be taken before IRTraccCalcs adds its columns, because the one-pass form
    // starts from the same 61-column record.
    DataSet combined = r;
    // EXPECT is needed here: the ASSERT macros return without a value and cannot be used in a
    // function that returns a DataSet.
    EXPECT_TRUE(IRTraccCalcs(r, mme));
    EXPECT_TRUE(LengthCalcs(r));
    Workspace work;
    EXPECT_TRUE(WorldSidDerivedChannels(combined, mme, work));
    expectSameDerived(combined, r, "one pass");
    return r;
}

// Each rib has three consecutive LEDs, and the deflection uses the middle one. Rib 1 gives LED 4,
// whose X, Y and Z are columns 13, 14 and 15.
int middleLed(int rib) { return 3 * rib + 1; }

}  // namespace

// ---- offsets -------------------------------------------------------------

TEST(CalcChannelOffsets, AveragesTheFirstHundredRowsAndSkipsTime)
{
    DataSet r;
    r.setShape(300, 3);
    for (int i = 0; i < 300; ++i) {
        r.at(i, 0) = 5.0f;
        // The jump at row 100 exposes a window that is one row too long: a single 1000 among 101
        // rows would lift the average by more than 9.
        r.at(i, 1) = i < 100 ? 57.3f : 1000.0f;
        r.at(i, 2) = static_cast<float>(i);  // 0..99 average 49.5
    }
    // A preset value in the time column shows that it is left alone, not merely set to zero.
    r.channelOffsets[0] = -3.0f;
    CalcChannelOffsets(r);
    EXPECT_FLOAT_EQ(r.channelOffsets[0], -3.0f);
    EXPECT_NEAR(r.channelOffsets[1], 57.3f, 1e-4f);
    EXPECT_FLOAT_EQ(r.channelOffsets[2], 49.5f);
}

TEST(CalcChannelOffsets, AShortRecordAveragesOnlyItsOwnRows)
{
    DataSet r;
    r.setShape(200, 2);
    for (int i = 0; i < 200; ++i)
        r.at(i, 1) = 999.0f;  // an earlier, larger data set
    r.setShape(50, 2);
    for (int i = 0; i < 50; ++i)
        r.at(i, 1) = static_cast<float>(i);
    // The divisor must be the 50 rows present, not 100: the mean of 0..49 is 24.5. Values of 999
    // from the earlier shape would pull it far upwards.
    CalcChannelOffsets(r);
    EXPECT_FLOAT_EQ(r.channelOffsets[1], 24.5f);
}

// ---- bad-run table -------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<std::array<int, 3>> bad;  // from, to (exclusive), code
    // Here the last row is inclusive, unlike the end in the bad list, and -1 as last means that
    // the run is still open when the record ends.
    std::vector<ErrorRun> expected;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(BadRuns, TableAfterScanAndMerge)
{
    const RunCase& c = GetParam();
    DataSet r = makeWorldSidRecord(1000);
    for (const auto& b : c.bad)
        markBad(r, 4, b[0], b[1], b[2]);
    ErrorRunTable t;
    // The table is built for one LED, named by its X column: 1 + 3 * 4 = 13 is LED 4, the one
    // marked above.
    BuildErrorCodeTable(r, t, 1 + 3 * 4);
    // The whole table is compared. Entries beyond the expected ones must equal a default ErrorRun,
    // so an entry left behind by a merge is noticed.
    for (int k = 0; k < ErrorRunCapacity; ++k) {
        const ErrorRun want = k < static_cast<int>(c.expected.size()) ? c.expected[k] : ErrorRun{};
        EXPECT_EQ(t[k].first, want.first) << c.name << " entry " << k;
        EXPECT_EQ(t[k].last, want.last) << c.name << " entry " << k;
        EXPECT_EQ(t[k].code, want.code) << c.name << " entry " << k;
    }
}

// Runs merge when the next one starts fewer than 50 rows after the last bad row: 158 - 109 = 49
// merges, 159 - 109 = 50 does not. The merged run keeps the code of the earlier one, and a code
// that changes within consecutive bad rows does not split the run.
INSTANTIATE_TEST_SUITE_P(
    Derived, BadRuns,
    ::testing::Values(
        RunCase{"none", {}, {}},
        // Last bad row 109, next run starts 49 rows later: one run.
        RunCase{"49 apart merge", {{100, 110, 7}, {158, 170, 9}}, {{100, 169, 7}}},
        RunCase{"50 apart stay", {{100, 110, 7}, {159, 170, 9}}, {{100, 109, 7}, {159, 169, 9}}},
        RunCase{"open at the end", {{990, 1000, 3}}, {{990, -1, 3}}},
        RunCase{"code changes inside a run", {{10, 20, 2}, {20, 30, 5}}, {{10, 29, 2}}},
        // Entry 0 absorbs entry 1; the pass then moves on, so the third run stays.
        RunCase{"one merge per entry per pass",
                {{100, 110, 1}, {120, 130, 2}, {140, 150, 3}},
                {{100, 129, 1}, {140, 149, 3}}},
        RunCase{"markers below 10 only", {{0, 5, 9}}, {{0, 4, 9}}}));

TEST(BadRuns, PositionsThatLookLikeSmallNumbersAreCheckedByTruncation)
{
    DataSet r = makeWorldSidRecord(300);
    // The sign is dropped along with the fraction, so -9.9 counts as 9 like its neighbours.
    for (int i = 10; i < 20; ++i) {  // truncated all 9: a marker
        r.at(i, 1) = 9.5f;
        r.at(i, 2) = 9.2f;
        r.at(i, 3) = -9.9f;
    }
    for (int i = 200; i < 220; ++i) {  // (7, 7, 8): a position
        r.at(i, 1) = 7.0f;
        r.at(i, 2) = 7.0f;
        r.at(i, 3) = 8.0f;
    }
    ErrorRunTable t;
    BuildErrorCodeTable(r, t, 1);
    EXPECT_EQ(t[0].first, 10);
    EXPECT_EQ(t[0].last, 19);
    EXPECT_EQ(t[0].code, 9);
    // A first row of -1 marks an unused entry. The group (7, 7, 8) has therefore not opened a
    // second run.
    EXPECT_EQ(t[1].first, -1);
}

TEST(BadRuns, ScanningStopsAfterTenClosedRuns)
{
    DataSet r = makeWorldSidRecord(3000);
    // The runs lie 200 rows apart, so none of them merge, and the codes stay in 1..7, below the
    // marker limit. Each of the twelve would need an entry of its own.
    for (int k = 0; k < 12; ++k)
        markBad(r, 0, 100 + 200 * k, 110 + 200 * k, 1 + k % 7);
    ErrorRunTable t;
    BuildErrorCodeTable(r, t, 1);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(t[k].first, 100 + 200 * k);
        EXPECT_EQ(t[k].last, 109 + 200 * k);
    }
}

// ---- IR-TRACC style deflection -------------------------------------------

TEST(IRTracc, ARibAtRestGivesZero)
{
    for (DeviceType type : {WorldSid, WorldSid5th}) {
        const DataSet r = withDerived(makeWorldSidRecord(400, type));
        // 61 input columns, then 6 uncorrected and 6 corrected deflections from column 61, then 18
        // length changes from column 73.
        ASSERT_EQ(r.columnCount, 91);
        for (int i = 0; i < r.sampleCount; i += 37)
            for (int c = 61; c < 91; ++c)
                ASSERT_NEAR(r.at(i, c), 0.0f, 1e-4f) << "row " << i << " column " << c;
    }
}

TEST(IRTracc, AKnownDeflectionOfTheMiddleLed)
{
    // Thorax 1 of a WorldSID 50th: A = 9.1, B = 5.3, so the reference lies
    // |5.3 - Y0 - 9.1| from the LED. Moving the LED 20 mm towards the sensors
    // (Y - 20) shortens that distance by 20; an X motion of 10 adds to the
    // uncorrected value only.
    const int rib = 1;
    const int led = middleLed(rib);
    DataSet r = makeWorldSidRecord(300);
    // The motion starts after row 100, so the offsets are still the rest position and the
    // displacement is exactly what is added here.
    for (int i = 150; i < 300; ++i) {
        r.at(i, 2 + 3 * led) -= 20.0f;
        if (i >= 200)
            r.at(i, 1 + 3 * led) += 10.0f;
    }
    ASSERT_TRUE(IRTraccCalcs(r, false));
    const double d = 5.3 - restY(led) - 9.1;
    // Uncorrected deflections are in columns 61 to 66 and X-corrected ones in 67 to 72, both in
    // rib order. Without X motion the two agree.
    EXPECT_NEAR(r.at(170, 61 + rib), 20.0f, 1e-4f);
    EXPECT_NEAR(r.at(170, 67 + rib), 20.0f, 1e-4f);
    // The distance along Y is d minus the Y displacement, here d - (-20).
    const double e = d + 20.0;
    const double expectedU = std::fabs(d) - std::sqrt(100.0 + e * e);
    EXPECT_NEAR(r.at(250, 61 + rib), expectedU, 1e-4);
    // Multiplying the distance by the cosine of the angle in the X-Y plane takes the X part out
    // again, so the same 20 mm remains although X has moved by 10.
    EXPECT_NEAR(r.at(250, 67 + rib), 20.0f, 1e-4f);
    // The other ribs did not move.
    EXPECT_NEAR(r.at(250, 61), 0.0f, 1e-4f);
    EXPECT_NEAR(r.at(250, 72), 0.0f, 1e-4f);
}

TEST(IRTracc, WorldSid5thShoulderHasNoCorrectedValue)
{
    DataSet r = makeWorldSidRecord(300, WorldSid5th);
    // The shoulder and thorax 1 move alike, so the zero expected in column 67 can be told apart
    // from a correction missing on every rib.
    for (int i = 150; i < 300; ++i) {
        r.at(i, 2 + 3 * middleLed(0)) -= 15.0f;
        r.at(i, 2 + 3 * middleLed(1)) -= 15.0f;
    }
    markBad(r, middleLed(0), 280, 290, 4);
    ASSERT_TRUE(IRTraccCalcs(r, false));
    // The 5th shoulder's reference sits 59.2 mm further out.
    const double d = 0.0 - restY(middleLed(0)) + 59.2;
    EXPECT_NEAR(r.at(200, 61), std::fabs(d) - std::fabs(d + 15.0), 1e-4);
    // The corrected column of this rib exists but is not computed, so it keeps its zero while
    // column 61 has a value.
    EXPECT_EQ(r.at(200, 67), 0.0f);
    EXPECT_NEAR(r.at(200, 68), 15.0f, 1e-4f);
    EXPECT_EQ(r.at(285, 61), 4.0f);
    // Error codes go into both deflection columns, even the one without computed values. After the
    // run, at row 295, that column is zero again.
    EXPECT_EQ(r.at(285, 67), 4.0f);
    EXPECT_EQ(r.at(295, 67), 0.0f);
}

namespace {

// The X-corrected value as the formula reads, with the cosine of the arctangent.
float correctedWithCosine(double absD, double dist, double dx, double e)
{
    // With e = 0 and a non-zero dx the ratio is infinite and the arctangent a quarter turn, so the
    // cosine is practically 0. With dx = 0 as well the ratio is not a number, and so is the
    // result.
    return static_cast<float>(absD - std::fabs(dist) * std::cos(std::atan(dx / e)));
}

// True when a and b differ by at most one float step at the size of the
// reference distance |D|, the scale at which the value is formed (near a rib at
// rest it is the difference of two numbers of that size); both NaN counts as
// the same.
bool sameToTheFloat(float a, float b, double absD)
{
    // This has to come first: a comparison with NaN is false, so two NaN results would otherwise
    // count as different.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    const float scale = static_cast<float>(absD);
    // The step is the gap to the next larger float. For |D| = 62.3 it is 2^-18, about 3.8e-6, far
    // coarser than the step at a result near zero.
    const float step = std::nextafter(scale, std::numeric_limits<float>::infinity()) - scale;
    return std::fabs(static_cast<double>(a) - b) <= step;
}

}  // namespace

TEST(IRTracc, CorrectedValueIsTheCosineOfTheArctangentToTheFloat)
{
    // cos(arctan t) is computed as 1 / sqrt(1 + t^2); the stored float must be
    // the cosine's to within one float step, including where e = 0 (t infinite),
    // where dx = e = 0 (t not a number) and where t is huge.
    struct Case {
        double d, dx, dy, dz;
    };
    // The special cases follow from e = d - dy: (5, 3, 5) gives e = 0, (5, 0, 5) gives 0 / 0, and
    // dx = 40 with dy = 62.29 leaves e near 0.01, a ratio of about 4000.
    const Case cases[] = {
        {-3.8, 0.0, 0.0, 0.0},    {-3.8, 10.0, -20.0, 1.5}, {-3.8, -7.25, 3.0, -2.0}, {5.0, 3.0, 5.0, 1.0},
        {5.0, -3.0, 5.0, 0.0},    {5.0, 0.0, 5.0, 2.0},     {62.3, 1e-7, 0.0, 0.0},   {62.3, 40.0, 62.29, 0.0},
        {-62.3, 0.001, -80.0, 9.0}, {10.0, 1e6, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // The input group starts at column 1 and the corrected value goes to column 5. The offsets
        // are zero, so the row values are themselves the displacements.
        derived::RibGeometry g{1, 4, 5, 0.0, 0.0, 0.0, c.d, std::fabs(c.d), true};
        float row[6] = {0.0f, static_cast<float>(c.dx), static_cast<float>(c.dy), static_cast<float>(c.dz), 0.0f, 0.0f};
        derived::deflectionRow(row, g);
        // The displacements are read back from the row, because storing them as float has rounded
        // them. The expected value must start from the same numbers.
        const double dx = row[1], dy = row[2], dz = row[3];
        const double e = c.d - dy;
        const double dist = std::sqrt(dz * dz + dx * dx + e * e);
        EXPECT_TRUE(sameToTheFloat(row[5], correctedWithCosine(g.absD, dist, dx, e), g.absD))
            << "d " << c.d << " dx " << c.dx << " dy " << c.dy << ": " << row[5] << " against "
            << correctedWithCosine(g.absD, dist, dx, e);
    }
}

TEST(Derived, AnLedBadInTheFirstTenRowsGetsCodesThereAndValuesAfter)
{
    DataSet r = makeWorldSidRecord(1000);
    const int led = middleLed(2);
    // Ten of the 100 averaged rows now hold 3, so a coordinate resting at v gets the offset 0.9 v
    // + 0.3. This is why the expected value below is built from the stored offsets.
    markBad(r, led, 0, 10, 3);
    r = withDerived(std::move(r));
    const int rib = 2;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.at(i, 61 + rib), 3.0f);
        EXPECT_EQ(r.at(i, 67 + rib), 3.0f);
        EXPECT_EQ(r.at(i, 73 + led), 3.0f);
    }
    // The markers are part of the first 100 rows, so the reference moved a
    // little: row 10 onwards holds the formula's value, not the code.
    const double x0 = r.channelOffsets[1 + 3 * led];
    const double y0 = r.channelOffsets[2 + 3 * led];
    const double z0 = r.channelOffsets[3 + 3 * led];
    const double d = 10.0 - y0 - 9.1;
    // The LED is at rest after row 10, yet its displacement from the shifted offset is not zero.
    const double dx = restX(led) - x0, dy = restY(led) - y0, dz = restZ(led) - z0;
    const double dist = std::sqrt(dz * dz + dx * dx + (d - dy) * (d - dy));
    for (int i : {10, 11, 500, 999})
        EXPECT_NEAR(r.at(i, 61 + rib), std::fabs(d) - dist, 1e-4) << i;
    // Guards the check above: if the formula happened to give about 3 here, a code written one row
    // too far would go unnoticed.
    EXPECT_GT(std::fabs(r.at(10, 61 + rib) - 3.0f), 0.5f);
    EXPECT_NE(r.at(10, 73 + led), 3.0f);
}

TEST(Derived, AnLedBadThroughoutLeavesZeros)
{
    DataSet r = makeWorldSidRecord(500);
    const int led = middleLed(3);
    // A run that starts at row 0 and never closes is the one case in which no code is written: the
    // LED is skipped and its derived columns stay zero, not 9.
    markBad(r, led, 0, 500, 9);
    r = withDerived(std::move(r));
    for (int i = 0; i < 500; i += 7) {
        EXPECT_EQ(r.at(i, 61 + 3), 0.0f);
        EXPECT_EQ(r.at(i, 67 + 3), 0.0f);
        EXPECT_EQ(r.at(i, 73 + led), 0.0f);
    }
}

TEST(Derived, ColumnsCodesAndTypeNames)
{
    struct Case {
        DeviceType type;
        bool mme;
        const char* name;
        const char* irtU;   // column 62 (thorax 1)
        const char* irtC;   // column 67 (shoulder)
        const char* length; // column 74 (LED 0)
    };
    // The MME form ends the uncorrected code in 00 and the corrected one in Y0, where the other
    // form has U0 and C0. It also counts ribs from the shoulder as 00, so thorax 1 is 01 and not
    // 02. The length change code is the same in both.
    const Case cases[] = {
        {WorldSid, false, "WorldSID w/IRT w/Length Change", "D0RIBSLE02MIDSU0", "D0RIBSLE01MIDSC0", "D0RIBSLE01REDSLB"},
        {WorldSid5th, true, "WorldSID 5th w/IRT w/Length Change", "D0RIBSLE01MIDS00", "D0RIBSLE00MIDSY0",
         "D0RIBSLE01REDSLB"},
    };
    for (const Case& c : cases) {
        DataSet r = makeWorldSidRecord(200, c.type);
        // A second run on a data set named with the suffixes must not stack them.
        r.appendTypeNameSuffix(" w/IRT");
        r.appendTypeNameSuffix(" w/Length Change");
        r = withDerived(std::move(r), c.mme);
        EXPECT_EQ(r.columnCount, 91);
        EXPECT_EQ(r.typeName(), c.name);
        // Code index 61 belongs to column 62, since time has no code.
        EXPECT_EQ(r.isoCodes[61], c.irtU);
        EXPECT_EQ(r.isoCodes[66], c.irtC);
        EXPECT_EQ(r.isoCodes[72], c.length);
    }
}

TEST(Derived, MmeNamesTurnTheSideIntoLeOrRi)
{
    DataSet r = makeWorldSidRecord(120);
    // The derived names come from the Y code of the rib's middle LED: index 4 is column 5 for the
    // shoulder, index 13 is column 14 for thorax 1. LX becomes LE and RX becomes RI.
    r.isoCodes[4] = "D0RIBSLX01MIDSY0";   // shoulder middle Y
    r.isoCodes[13] = "D0RIBSRX02MIDSY0";  // thorax 1 middle Y
    ASSERT_TRUE(IRTraccCalcs(r, true));
    EXPECT_EQ(r.isoCodes[60], "D0RIBSLE00MIDS00");
    EXPECT_EQ(r.isoCodes[61], "D0RIBSRI01MIDS00");
    EXPECT_EQ(r.isoCodes[67], "D0RIBSRI01MIDSY0");
}

TEST(Derived, OtherShapesAreRefusedUntouched)
{
    DataSet r = makeWorldSidRecord(50);
    // One column short of the expected 61 is enough for a refusal, and the column count must then
    // be as before.
    r.setShape(50, 60);
    EXPECT_FALSE(IRTraccCalcs(r, false));
    Workspace work;
    EXPECT_FALSE(WorldSidDerivedChannels(r, false, work));
    EXPECT_EQ(r.columnCount, 60);
    DataSet h;
    h.applyTypeGeometry(Hybrid50th);
    // The column count is right here, so only the device type can cause the refusal.
    h.setShape(10, 61);
    EXPECT_FALSE(IRTraccCalcs(h, false));
    EXPECT_FALSE(WorldSidDerivedChannels(h, false, work));
    // The one-pass form accepts only a record without derived columns. At 73 columns the
    // deflections are already there.
    DataSet twice = makeWorldSidRecord(50);
    ASSERT_TRUE(IRTraccCalcs(twice, false));
    EXPECT_FALSE(WorldSidDerivedChannels(twice, false, work));
    EXPECT_EQ(twice.columnCount, 73);
    DataSet w = makeWorldSidRecord(50);
    // LengthCalcs builds on the columns that IRTraccCalcs adds, so calling it first is refused.
    EXPECT_FALSE(LengthCalcs(w));
    EXPECT_EQ(w.columnCount, 61);
}

// ---- length change -------------------------------------------------------

TEST(LengthChange, AStepSettlesAtTheNewDistanceWithTheSideShift)
{
    for (const char* label : {"Left Side", "Right Side"}) {
        const int led = 6;  // rib 3 rear: K = 4.72 for the 50th
        DataSet r = makeWorldSidRecord(2000, WorldSid, label);
        // The step comes well after the 100 rows that set the offsets, so the reference length is
        // the one at rest.
        for (int i = 1000; i < 2000; ++i) {
            r.at(i, 1 + 3 * led) += 8.0f;
            r.at(i, 2 + 3 * led) -= 12.0f;
        }
        ASSERT_TRUE(IRTraccCalcs(r, false));
        ASSERT_TRUE(LengthCalcs(r));
        // The side comes from the direction label and turns the sign of the rib's X shift: K is
        // 4.72 on the left and -4.72 on the right, which gives different lengths for the same
        // motion.
        const double s = std::string(label).find("Left") != std::string::npos ? 1.0 : -1.0;
        const double k = 4.72 * s;
        // The length is measured in the X-Y plane from the point (k, 0); Z plays no part. The
        // result is the rest length minus the current one, so a shortening is positive.
        const double l0 = std::hypot(restX(led) - k, restY(led));
        const double l1 = std::hypot(restX(led) + 8.0 - k, restY(led) - 12.0);
        EXPECT_NEAR(r.at(100, 73 + led), 0.0f, 1e-3f) << label;
        EXPECT_NEAR(r.at(1800, 73 + led), l0 - l1, 1e-3) << label;
        // Filtered: the step is spread over several samples either side.
        const float mid = r.at(1000, 73 + led);
        // Without the filter, row 1000 would already show the full step. A value between 10 and 90
        // percent shows that smoothing took place on both sides of it.
        EXPECT_GT(mid, 0.1 * (l0 - l1)) << label;
        EXPECT_LT(mid, 0.9 * (l0 - l1)) << label;
        EXPECT_EQ(r.isoCodes[72 + led], "D0RIBSLE03REDSLB");
    }
}

TEST(LengthChange, EachGoodSegmentIsFilteredOnItsOwn)
{
    DataSet r = makeWorldSidRecord(1500);
    const int led = 9;
    // Y is set for every row after the gap, so the two good segments have different levels, 5 mm
    // apart.
    for (int i = 800; i < 1500; ++i)
        r.at(i, 2 + 3 * led) = restY(led) - 5.0f;
    markBad(r, led, 700, 800, 6);
    DataSet expected = r;
    r = withDerived(std::move(r));

    // Only the offsets are wanted from this call; the length change is then worked out by hand
    // from the untouched coordinates.
    ASSERT_TRUE(IRTraccCalcs(expected, false));
    const double k = -20.0;  // rib 4 (thorax 3), left side
    const double x0 = expected.channelOffsets[1 + 3 * led] - k;
    const double y0 = expected.channelOffsets[2 + 3 * led];
    // Rows 800 to 1499. The arrays begin at the first good row, so neither the marker values nor
    // the earlier segment can reach the filter.
    std::vector<float> a(700), b(700);
    for (int i = 0; i < 700; ++i) {
        a[i] = static_cast<float>(expected.at(800 + i, 1 + 3 * led) - k);
        b[i] = expected.at(800 + i, 2 + 3 * led);
    }
    Butfilt(a.data(), 600, 700, 0.1f);
    Butfilt(b.data(), 600, 700, 0.1f);
    for (int i = 0; i < 700; i += 50) {
        // The squares and roots are formed in double and only the result is rounded to float,
        // which is what lets the comparison be this tight.
        const double want = std::sqrt(x0 * x0 + y0 * y0) - std::sqrt(double(a[i]) * a[i] + double(b[i]) * b[i]);
        EXPECT_FLOAT_EQ(r.at(800 + i, 73 + led), static_cast<float>(want)) << i;
    }
    EXPECT_EQ(r.at(750, 73 + led), 6.0f);
    // No step across the gap: the segment after it starts settled.
    EXPECT_NEAR(r.at(800, 73 + led), r.at(1400, 73 + led), 1e-3f);
}

TEST(LengthChange, RowsPastTheTenthRunStayZero)
{
    DataSet r = makeWorldSidRecord(3000);
    const int led = middleLed(1);
    for (int i = 100; i < 3000; ++i)
        r.at(i, 2 + 3 * led) -= 4.0f;  // a non-zero value wherever it is computed
    // Eleven runs, one more than the table holds: the first is rows 200..209 and the eleventh
    // 2200..2209.
    for (int k = 0; k < 11; ++k)
        markBad(r, led, 200 + 200 * k, 210 + 200 * k, 2);
    r = withDerived(std::move(r));
    // Ten runs fill the table; the tenth is rows 2000..2009.
    EXPECT_EQ(r.at(2005, 73 + led), 2.0f);
    EXPECT_EQ(r.at(2005, 61 + 1), 2.0f);
    // Row 1950 lies in the last good stretch before the tenth run and must still be computed,
    // which fixes where the zeros begin.
    EXPECT_GT(r.at(1950, 73 + led), 1.0f);
    EXPECT_GT(r.at(1950, 61 + 1), 1.0f);
    // Good rows and bad rows alike stay zero after the tenth run: row 2205 is in the eleventh run,
    // yet not even its code is written.
    for (int i : {2010, 2150, 2205, 2999}) {
        EXPECT_EQ(r.at(i, 73 + led), 0.0f) << i;
        EXPECT_EQ(r.at(i, 61 + 1), 0.0f) << i;
    }
}

// ---- the fast paths give the plain numbers ---------------------------------

TEST(ButfiltLanes, EveryLaneMatchesButfiltExactly)
{
    for (int width : FilterLaneWidths)
        for (int n : {1, 2, 3, 7, 1000, 1023, 1024, 1025, 4321}) {
            // The filter class follows from the length, so the classes are spread over the
            // lengths: 1024 gets 60, 1025 gets 180, 2 gets 600 and 1023 gets 1000.
            const int cfc = (n % 4 == 0) ? 60 : (n % 4 == 1) ? 180 : (n % 4 == 2) ? 600 : 1000;
            // The lanes are interleaved: value i of lane c is at (FilterPadding + i) * width + c,
            // with room for padding rows around the data.
            std::vector<float> lanes(laneRows(n) * width);
            std::vector<std::vector<float>> plain(width, std::vector<float>(n));
            unsigned seed = 12345u + n;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < width; ++c) {
                    // Unsigned overflow wraps by definition, so the sequence is the same on every
                    // run and platform with this width.
                    seed = seed * 1103515245u + 12345u;
                    // Values lie between -100 and 100, raised by 5 for each lane, so that swapped
                    // lanes would show.
                    const float v = static_cast<float>((seed >> 8) % 20000) / 100.0f - 100.0f + 5.0f * c;
                    plain[c][i] = v;
                    lanes[(FilterPadding + i) * width + c] = v;
                }
            // ButfiltLanes works in place, so the unfiltered values must be saved before the call
            // for the stretch filter further down.
            const std::vector<float> input(lanes.begin() + FilterPadding * width, lanes.begin() + (FilterPadding + n) * width);
            ASSERT_TRUE(ButfiltLanes(lanes.data(), width, cfc, n, 0.1f));
            for (int c = 0; c < width; ++c) {
                Butfilt(plain[c].data(), cfc, n, 0.1f);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(lanes[(FilterPadding + i) * width + c], plain[c][i])
                        << "width " << width << " n " << n << " lane " << c << " value " << i;
            }
            // A stretch at a time: on the way back the stretch before handed at
            // once, never, or every other time.
            for (int refuse : {0, 1, 2}) {
                StretchFilter filter(width, cfc, n, 0.1f);
                ASSERT_TRUE(filter.valid());
                int backwards = 0;
                bool early = false;
                // Returning false refuses the request. That happens only while early is set, which
                // the forward pass never does, so there every stretch is delivered.
                const auto gather = [&](int from, int to, float* out) {
                    if (early && (refuse == 1 || (refuse == 2 && backwards % 2 == 0)))
                        return false;
                    std::copy(input.begin() + from * width, input.begin() + to * width, out);
                    return true;
                };
                // Prefilled with -1 and not zero, so rows that the filter never hands over stand
                // out.
                std::vector<float> got(input.size(), -1.0f);
                const auto take = [&](int from, int to, const float* values) {
                    std::copy(values, values + (to - from) * width, got.begin() + from * width);
                };
                // All stretches go forward in rising order before the first goes backward in
                // falling order, because the backward filter starts from the end of the forward
                // result.
                for (int st = 0; st < filter.stretches(); ++st)
                    filter.forward(st, gather);
                for (int st = filter.stretches() - 1; st >= 0; --st, ++backwards) {
                    const auto ask = [&](int from, int to, float* out) {
                        // A request that begins before the current stretch asks for the earlier
                        // one ahead of its turn. Only such requests may be refused, and the
                        // numbers must come out the same either way.
                        early = from < st * StretchRows;
                        return gather(from, to, out);
                    };
                    filter.backward(st, ask, take);
                }
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < width; ++c)
                        ASSERT_EQ(got[i * width + c], plain[c][i]) << "stretches, width " << width << " n " << n
                                                                    << " refused " << refuse << " lane " << c
                                                                    << " value " << i;
            }
        }
    // The lanes are shared among the threads and the share is rounded up to an available width: 36
    // over 2 is 18 and gives 20, 36 over 8 is 4.5 and gives 8. A very small share still gives 4.
    EXPECT_EQ(filterLaneWidth(36, 1), 36);
    EXPECT_EQ(filterLaneWidth(36, 2), 20);
    EXPECT_EQ(filterLaneWidth(36, 3), 12);
    EXPECT_EQ(filterLaneWidth(36, 8), 8);
    EXPECT_EQ(filterLaneWidth(36, 15), 4);
    EXPECT_EQ(filterLaneWidth(4, 15), 4);
    EXPECT_EQ(filterLaneWidth(2, 15), 4);
}

namespace {

// The derived channels written out step by step, straight from their
// definition, on a 61-column record: the values every fast path must give.
struct Reference {
    std::vector<float> irt;     // rows x 12
    std::vector<float> length;  // rows x 18
};

Reference referenceDerived(const DataSet& in)
{
    const int n = in.sampleCount;
    // The sum is kept in double but the mean is rounded to float, as the record stores it.
    // Skipping that rounding would break the exact comparisons.
    auto offset = [&](int column) {
        double sum = 0;
        for (int i = 0; i < std::min(n, 100); ++i)
            sum += in.at(i, column);
        return static_cast<float>(sum / std::min(n, 100));
    };
    // Goes through the error table in row order and calls compute for each good stretch and fill
    // for each bad one, both with an exclusive end.
    auto walk = [&](int xColumn, auto&& compute, auto&& fill) {
        ErrorRunTable t;
        BuildErrorCodeTable(in, t, xColumn);
        // The LED is bad from the first row to the last: neither callback runs, and the caller's
        // output keeps its zeros.
        if (t[0].first == 0 && t[0].last == -1)
            return;
        // Once ten closed runs are used up the loop simply ends, so rows after the tenth get
        // neither values nor codes.
        for (int k = 0; k < 10; ++k) {
            const int from = k == 0 ? 0 : t[k - 1].last + 1;
            if (t[k].first == -1) {
                if (from < n) compute(from, n);
                return;
            }
            // The stretch is empty when a run starts at row 0, and an empty one must not be passed
            // on.
            if (from < t[k].first) compute(from, t[k].first);
            const int end = t[k].last == -1 ? n : t[k].last + 1;
            fill(t[k].first, end, t[k].code);
            if (t[k].last == -1) return;
        }
    };
    const bool fifty = in.deviceType == WorldSid;
    const double A[6] = {fifty ? -2.4 : -59.2, 9.1, 9.1, 9.1, 9.1, 9.1};
    const double B[6] = {fifty ? 10.0 : 0.0, fifty ? 5.3 : 1.0, fifty ? 10.0 : 1.0, fifty ? 10.0 : 1.0,
                         fifty ? 5.3 : 1.0, fifty ? 10.0 : 1.0};
    const double K50[6] = {-19.86, 0.0, 4.72, -20.0, 0.0, 20.0};
    const double K5[6] = {-7.0883, 0.0, 14.2073, -20.0082, 0.0, 20.1067};
    // Both vectors start at zero, which is the required result for rows no callback visits and for
    // the corrected shoulder of the 5th.
    Reference out{std::vector<float>(static_cast<std::size_t>(n) * 12), std::vector<float>(static_cast<std::size_t>(n) * 18)};
    for (int p = 0; p < 6; ++p) {
        // The X column of the middle LED of rib p: 1 + 3 * (3p + 1). Rib 2 gives 22, which is LED
        // 7.
        const int xc = 9 * p + 4;
        const double x0 = offset(xc), y0 = offset(xc + 1), z0 = offset(xc + 2);
        const double d = B[p] - y0 - A[p];
        walk(xc,
             [&](int from, int to) {
                 for (int i = from; i < to; ++i) {
                     const double dx = in.at(i, xc) - x0, dy = in.at(i, xc + 1) - y0, dz = in.at(i, xc + 2) - z0;
                     const double e = d - dy;
                     const double dist = std::sqrt(dz * dz + dx * dx + e * e);
                     out.irt[i * 12 + p] = static_cast<float>(std::fabs(d) - std::fabs(dist));
                     if (fifty || p != 0) {
                         const double t = dx / e;
                         // The same form as the stored value uses. Calling cos and atan here could
                         // differ in the last bit and fail the exact comparison.
                         const double cosTheta = 1.0 / std::sqrt(1.0 + t * t);  // cos(arctan t)
                         out.irt[i * 12 + 6 + p] = static_cast<float>(std::fabs(d) - std::fabs(dist) * cosTheta);
                     }
                 }
             },
             [&](int from, int to, int code) {
                 for (int i = from; i < to; ++i)
                     out.irt[i * 12 + p] = out.irt[i * 12 + 6 + p] = static_cast<float>(code);
             });
    }
    const double s = in.directionLabel.find("Left") != std::string::npos ? 1.0 : -1.0;
    std::vector<float> a(n), b(n);
    for (int r = 0; r < 18; ++r) {
        const int xc = 3 * r + 1;
        const double k = (fifty ? K50 : K5)[r / 3];
        const double x0 = offset(xc) - k * s, y0 = offset(xc + 1);
        const double l0 = std::sqrt(x0 * x0 + y0 * y0);
        for (int i = 0; i < n; ++i) {
            a[i] = static_cast<float>(in.at(i, xc) - k * s);
            b[i] = in.at(i, xc + 1);
        }
        // Stays false for an LED that is bad throughout. Its array then still holds raw X values,
        // which must not be reported as lengths.
        bool touched = false;
        // The end of the last visited stretch. Beyond it, after a tenth run, the array holds
        // unfiltered input and the output has to be zero.
        int reached = 0;
        walk(xc,
             [&](int from, int to) {
                 touched = true;
                 // Each good stretch is filtered by itself, in place, starting at its own first
                 // row, so error codes never enter the filter.
                 Butfilt(a.data() + from, 600, to - from, 0.1f);
                 Butfilt(b.data() + from, 600, to - from, 0.1f);
                 for (int i = from; i < to; ++i)
                     a[i] = static_cast<float>(l0 - std::sqrt(double(a[i]) * a[i] + double(b[i]) * b[i]));
                 reached = std::max(reached, to);
             },
             [&](int from, int to, int code) {
                 touched = true;
                 for (int i = from; i < to; ++i)
                     a[i] = b[i] = static_cast<float>(code);
                 reached = std::max(reached, to);
             });
        for (int i = 0; i < n; ++i)
            out.length[i * 18 + r] = touched && i < reached ? a[i] : 0.0f;
    }
    return out;
}

}  // namespace

TEST(Derived, WorkersAndTheOneLedPathGiveTheSameNumbers)
{
    // A whole synthetic pulse with noise, bad runs on a few LEDs, one LED bad
    // throughout: every derived value must not depend on how it was computed.
    const int rows = 30000;
    DataSet base = makeWorldSidRecord(rows);
    unsigned seed = 7;
    for (int i = 0; i < rows; ++i)
        for (int led = 0; led < 18; ++led) {
            seed = seed * 1103515245u + 12345u;
            // Half a sine wave over rows 2000 to 8000 with its peak of 30 at row 5000, clear of
            // the offset window.
            const double pulse = i > 2000 && i < 8000 ? 30.0 * std::sin((i - 2000) * 3.14159 / 6000.0) : 0.0;
            base.at(i, 1 + 3 * led) += static_cast<float>(0.1 * led * pulse / 30.0 + ((seed >> 9) % 100) * 0.001);
            base.at(i, 2 + 3 * led) -= static_cast<float>(pulse);
        }
    // LEDs 4 and 7 are middle ones, so their runs affect deflection and length change. LEDs 12 and
    // 15 are not and touch only the length change; they cover a run over the whole record and one
    // still open at its end.
    markBad(base, 4, 3000, 3100, 7);
    markBad(base, 7, 0, 10, 3);
    markBad(base, 12, 0, rows, 9);
    markBad(base, 15, 29000, rows, 1);

    const Reference want = referenceDerived(base);
    DataSet plain = base;
    ASSERT_TRUE(IRTraccCalcs(plain, false));
    // From here on this one-thread record, once proved equal to the written-out definition, is the
    // standard for the other paths.
    DataSet reference = plain;
    ASSERT_TRUE(LengthCalcs(reference));
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 12; ++c)
            ASSERT_EQ(reference.at(i, 61 + c), want.irt[i * 12 + c]) << "row " << i << " column " << 61 + c;
        for (int c = 0; c < 18; ++c)
            ASSERT_EQ(reference.at(i, 73 + c), want.length[i * 18 + c]) << "row " << i << " column " << 73 + c;
    }

    ThreadPool pool(2);
    DataSet pooled = base;
    ASSERT_TRUE(IRTraccCalcs(pooled, false, &pool));
    Workspace work;
    ASSERT_TRUE(LengthCalcs(pooled, work, &pool));
    ASSERT_EQ(pooled.columnCount, 91);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < 91; ++c)
            ASSERT_EQ(pooled.at(i, c), reference.at(i, c)) << "row " << i << " column " << c;
    for (int c = 1; c < 91; ++c)
        EXPECT_EQ(pooled.channelOffsets[c], reference.channelOffsets[c]) << c;
    // The X-corrected deflections are those of the cosine of the arctangent to
    // within one float step, over the whole pulse; most are the same float.
    int exact = 0, neighbours = 0, beyondOutputStep = 0;
    double largest = 0;
    for (int p = 0; p < 6; ++p) {
        const int xc = 9 * p + 4;
        const double x0 = reference.channelOffsets[xc], y0 = reference.channelOffsets[xc + 1];
        const double z0 = reference.channelOffsets[xc + 2];
        const double d = ribConstants(WorldSid).irTraccB[p] - y0 - ribConstants(WorldSid).irTraccA[p];
        for (int i = 0; i < rows; ++i) {
            // Rows with a marker hold the error code, not a deflection, so there is nothing to
            // compare with the formula.
            if (isErrorMarker(&reference.at(i, xc), 3))
                continue;
            const double dx = reference.at(i, xc) - x0, dy = reference.at(i, xc + 1) - y0;
            const double dz = reference.at(i, xc + 2) - z0;
            const double e = d - dy;
            const double dist = std::sqrt(dz * dz + dx * dx + e * e);
            const float cosine = correctedWithCosine(std::fabs(d), dist, dx, e);
            const float got = reference.at(i, 67 + p);
            ASSERT_TRUE(sameToTheFloat(got, cosine, std::fabs(d))) << "rib " << p << " row " << i << ": " << got
                                                                  << " against " << cosine;
            ++(got == cosine ? exact : neighbours);
            largest = std::max(largest, std::fabs(static_cast<double>(got) - cosine));
            // Counts values more than one float step from the cosine form, measured at the value
            // itself. Results of 0.01 or less are left out, since there the rounding error of |D|
            // spans many such steps.
            if (std::fabs(cosine) > 0.01f && got != cosine && std::nextafter(got, cosine) != cosine)
                ++beyondOutputStep;
        }
    }
    EXPECT_GT(exact, 0);
    EXPECT_EQ(beyondOutputStep, 0);
    RecordProperty("corrected_values_exact", exact);
    RecordProperty("corrected_values_not_exact", neighbours);
    // Test properties are recorded as integers here, so the difference in millimetres is
    // multiplied by 1e9 to give picometres and rounded up.
    RecordProperty("corrected_values_largest_difference_pm", static_cast<int>(std::ceil(largest * 1e9)));

    // The driver's one pass, in one thread and on the workers.
    for (ThreadPool* workers : {static_cast<ThreadPool*>(nullptr), &pool}) {
        // The same workspace serves all the calls, so what an earlier record left in it must not
        // show in a later result.
        DataSet combined = base;
        ASSERT_TRUE(WorldSidDerivedChannels(combined, false, work, workers));
        expectSameDerived(combined, reference, workers ? "one pass on workers" : "one pass");
    }
    // Bit for bit the one-thread record on any number of workers: every lane
    // width (2 threads: 20 lanes, 4: 12, 7: 8, 15 and 17: 4, some lanes unused)
    // and, on a longer record, more groups of rows than there are buffers.
    DataSet longer = makeWorldSidRecord(70000);
    // The 30000-row pulse is repeated and raised by 1 per repeat. This turns the 9 of LED 12 into
    // 10 from row 30000 on, which is a position, so that LED is bad only in the first repeat.
    for (int i = 0; i < 70000; ++i)
        for (int c = 1; c < 55; ++c)
            longer.at(i, c) = base.at(i % rows, c) + static_cast<float>(i / rows);
    markBad(longer, 10, 41000, 41050, 5);
    for (const DataSet* record : {&base, &longer}) {
        DataSet oneThread = *record;
        ASSERT_TRUE(WorldSidDerivedChannels(oneThread, false, work, nullptr));
        for (unsigned threads : {2u, 4u, 7u, 15u, 17u}) {
            ThreadPool workers(threads);
            DataSet threaded = *record;
            ASSERT_TRUE(WorldSidDerivedChannels(threaded, false, work, &workers));
            expectSameDerived(threaded, oneThread, record == &base ? "pulse on workers" : "longer record on workers");
        }
    }

    // And a clean LED's length change is Butfilt's on that LED alone, exactly.
    const double shifts[6] = {-19.86, 0.0, 4.72, -20.0, 0.0, 20.0};
    // LEDs 4, 7, 12 and 15 are left out because they have bad runs; the others are filtered as a
    // single stretch over all rows.
    for (int led : {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 13, 14, 16, 17}) {
        const double k = shifts[led / 3];
        std::vector<float> a(rows), b(rows);
        for (int i = 0; i < rows; ++i) {
            a[i] = static_cast<float>(plain.at(i, 1 + 3 * led) - k);
            b[i] = plain.at(i, 2 + 3 * led);
        }
        Butfilt(a.data(), 600, rows, 0.1f);
        Butfilt(b.data(), 600, rows, 0.1f);
        const double x0 = plain.channelOffsets[1 + 3 * led] - k, y0 = plain.channelOffsets[2 + 3 * led];
        const double l0 = std::sqrt(x0 * x0 + y0 * y0);
        for (int i = 0; i < rows; i += 13)
            ASSERT_EQ(pooled.at(i, 73 + led),
                      static_cast<float>(l0 - std::sqrt(double(a[i]) * a[i] + double(b[i]) * b[i])))
                << "LED " << led << " row " << i;
    }
}
