// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "processing/DataSet.h"
#include "processing/Workspace.h"

using namespace torvan;

// Checks the value types that the conversion relies on against small tables of hand-written
// expectations. A device type selects a profile, and the profile fixes how many columns a data set
// has and how far apart its samples lie. The later tests cover the codes stored in place of
// coordinates, the matching of texts to profiles, and the fixed-position channel codes. Each test
// builds its own objects, so the tests can run in any order.
TEST(TypeGeometry, ColumnsAreTimePlusCoordinatesPlusAmbient)
{
    struct Row { DeviceType type; int leds, coords, ambient, columns; double period; };
    const Row rows[] = {
        {Polar, 6, 2, 2, 15, 0.1},      {Hybrid5th, 12, 2, 2, 27, 0.1}, {Hybrid50th, 12, 2, 2, 27, 0.1},
        {SidIIs, 6, 3, 3, 22, 0.1},     {Ballistic, 3, 3, 3, 13, 0.05}, {WorldSid, 18, 3, 6, 61, 0.1},
        {Hybrid50th3D, 6, 3, 3, 22, 0.1}, {WorldSid5th, 18, 3, 6, 61, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        DataSet rec;
        rec.applyTypeGeometry(r.type);
        EXPECT_EQ(rec.ledCount, r.leds);
        EXPECT_EQ(rec.coordsPerLed, r.coords);
        EXPECT_EQ(rec.ambientCount, r.ambient);
        // This sums the table's own numbers, so a mistyped row fails here before the profile is
        // blamed. For WorldSid, 1 + 18 * 3 + 6 = 61.
        EXPECT_EQ(1 + r.leds * r.coords + r.ambient, r.columns);
        EXPECT_EQ(profileOf(r.type).convertedColumns, r.columns);
        EXPECT_DOUBLE_EQ(rec.samplePeriodMs, r.period);
    }
}

TEST(TypeNames, WorldSidSuffixesAccumulateAndReset)
{
    DataSet rec;
    rec.applyTypeGeometry(WorldSid);
    rec.appendTypeNameSuffix(" w/IRT");
    rec.appendTypeNameSuffix(" w/Length Change");
    EXPECT_EQ(rec.typeName(), "WorldSID w/IRT w/Length Change");
    rec.resetTypeName();
    EXPECT_EQ(rec.typeName(), "WorldSID");
    // Applying another type replaces the display name as well as the geometry.
    rec.applyTypeGeometry(WorldSid5th);
    EXPECT_EQ(rec.typeName(), "WorldSID 5th");
    EXPECT_EQ(typeDisplayName(8), "undefined");
    EXPECT_EQ(typeDisplayName(9), "undefined");
}

TEST(DataSet, ShapeIsRefusedOverCapacityAndLeftUnchanged)
{
    DataSet rec;
    ASSERT_TRUE(rec.setShape(1000, 13));
    // 250,001 * 92 is 23,000,092 values, 92 over the capacity. The earlier 1000 by 13 shape must
    // survive the refusal, so a caller can go on using the data set.
    EXPECT_FALSE(rec.setShape(250'001, 92));
    EXPECT_EQ(rec.sampleCount, 1000);
    EXPECT_EQ(rec.columnCount, 13);
    EXPECT_TRUE(rec.setShape(250'000, 92));  // 23,000,000 values fit exactly
    EXPECT_FALSE(rec.reserveRawWords(limits::RawWords + 1));
    // 250,000 samples of 120 words are 30,000,000 raw words, which must still be accepted.
    EXPECT_TRUE(rec.reserveRawWords(250'000 * 120));
    Workspace workspace;
    EXPECT_FALSE(workspace.sizeTraces(limits::TraceValues + 1));
}

TEST(DataSet, BallisticTimeColumnStepsBy005)
{
    DataSet rec;
    rec.applyTypeGeometry(Ballistic);
    ASSERT_TRUE(rec.setShape(1000, 13));
    rec.startTimeMs = -10.0f;
    // Each time is computed from its index rather than by adding the period repeatedly, so
    // rounding does not build up. The last one is -10 + 999 * 0.05 = 39.95.
    for (int i = 0; i < rec.sampleCount; ++i)
        rec.at(i, 0) = static_cast<float>(rec.startTimeMs + i * rec.samplePeriodMs);
    EXPECT_FLOAT_EQ(rec.at(0, 0), -10.0f);
    EXPECT_FLOAT_EQ(rec.at(1, 0), -9.95f);
    EXPECT_FLOAT_EQ(rec.at(2, 0), -9.9f);
    EXPECT_FLOAT_EQ(rec.at(999, 0), 39.95f);
}

TEST(ErrorMarkers, BasicTestTruncatesAndComparesAbsoluteValues)
{
    struct Row { float x, y, z; int coords; bool marker; };
    // Values are cut to whole numbers before they are compared: 9.9, 9.2 and 9.0 all become 9 and
    // match, while 0.5 and 1.4 become 0 and 1 and do not. The sign is dropped, so -3, 3, 3
    // matches, and 10 is already too large. With two coordinates z is ignored, which is why 1, 1,
    // 0 counts as a marker.
    const Row rows[] = {
        {7, 7, 7, 3, true},       {7, 7, 8, 3, false},     {9, 9, 9, 3, true},
        {9.9f, 9.2f, 9.0f, 3, true}, {-3, 3, 3, 3, true},  {10, 10, 10, 3, false},
        {1, 1, 0, 2, true},       {0.5f, -0.4f, 0, 3, true}, {0.5f, 1.4f, 0, 3, false}, {2, 3, 0, 2, false},
        {0, 0, 0, 3, true},
    };
    for (const Row& r : rows) {
        const float c[3] = {r.x, r.y, r.z};
        EXPECT_EQ(isErrorMarker(c, r.coords), r.marker) << r.x << "," << r.y << "," << r.z;
    }
}

TEST(ErrorMarkers, PolarTestWantsEqualSmallValues)
{
    EXPECT_TRUE(isPolarMarker(2.0f, 2.0f));
    EXPECT_FALSE(isPolarMarker(2.0f, 3.0f));
    EXPECT_TRUE(isPolarMarker(3.0f, 3.0f));
    // The polar limit is lower than that of the basic test: 3 is still a marker, 4 is a position.
    EXPECT_FALSE(isPolarMarker(4.0f, 4.0f));
    EXPECT_TRUE(isPolarMarker(0.0f, 0.0f));
    // Unlike in the basic test, the sign matters here, so an equal negative pair is no marker.
    EXPECT_FALSE(isPolarMarker(-1.0f, -1.0f));
}

// Every profile is whole: as many designations as LEDs, as many ambient sensors
// as ambient columns, the plots and outlines it offers in its own columns.
TEST(InstrumentProfile, EveryEntryIsConsistent)
{
    for (const InstrumentProfile& p : instrumentProfiles()) {
        SCOPED_TRACE(p.name);
        // Comparing addresses proves that the look-up returns the table entry itself, and that no
        // type is listed twice.
        EXPECT_EQ(&profileOf(p.type), &p);
        EXPECT_EQ(p.designations.size(), static_cast<std::size_t>(p.ledCount));
        EXPECT_EQ(p.ambient.size(), static_cast<std::size_t>(p.ambientCount));
        EXPECT_EQ(p.dummyLetters.size(), 2u);
        EXPECT_EQ(p.codeAxes.size(), 3u);
        EXPECT_FALSE(p.plotEntries.empty());
        // An outline is tied to a plot by its first value, so one that matches no plot entry
        // fails.
        for (const RangeOutline& o : p.outlines)
            EXPECT_TRUE(std::any_of(p.plotEntries.begin(), p.plotEntries.end(),
                                    [&](const PlotEntry& e) { return e.value == o.firstValue; }));
    }
}

// The instrument's identity and a file's type line name the installation by
// different rules; the first matching rule wins.
TEST(InstrumentProfile, TextsNameTheirInstallation)
{
    // "WorldSID 50th" gives Hybrid50th because the 50th rule wins over the WorldSID name. A text
    // that matches nothing falls back to Hybrid5th.
    const std::pair<const char*, DeviceType> identities[] = {
        {"Polar", Polar},           {"50th 3D", Hybrid50th3D},     {"Hybrid III 50th", Hybrid50th},
        {"50th ADJ", Hybrid50th},   {"SIDIIs", SidIIs},            {"Ballistic", Ballistic},
        {"WorldSID", WorldSid},     {"WorldSID Female", WorldSid5th}, {"WorldSID 5th", WorldSid5th},
        {"5th Female", Hybrid5th},  {"anything else", Hybrid5th},  {"WorldSID 50th", Hybrid50th},
    };
    for (const auto& [text, type] : identities)
        EXPECT_EQ(profileForIdentity(text).type, type) << text;
    EXPECT_TRUE(profileForIdentity("50th ADJ").isAdjustable("50th ADJ"));
    // ADJ in the text is not enough: together with 3D the installation is not adjustable.
    EXPECT_FALSE(profileForIdentity("50th 3D ADJ").isAdjustable("50th 3D ADJ"));

    // The type is held as an int so that -1 can stand for no profile. "WorldSID Female" gives
    // WorldSid here, but WorldSid5th as an identity.
    const std::pair<const char*, int> files[] = {
        {"Torvan Type: Polar", Polar},         {"Torvan Type: 50th 3D", Hybrid50th3D},
        {"Torvan Type: WorldSID 5th w/IRT", WorldSid5th}, {"Torvan Type: WorldSID Female", WorldSid},
        {"Torvan Type: 5th Female", Hybrid5th}, {"Torvan Type: 50th Male", Hybrid50th},
        {"Torvan Type: SIDIIs", SidIIs},       {"Torvan Type: Ballistic", Ballistic},
        {"Torvan Type: Hybrid", -1},
    };
    for (const auto& [text, type] : files) {
        // A type line without a match gives a null pointer, not a fallback profile, so callers
        // must check it.
        const InstrumentProfile* p = profileForFileType(text);
        EXPECT_EQ(p ? static_cast<int>(p->type) : -1, type) << text;
    }
}

TEST(ChannelCode, PartsAreNamedAndShortCodesStayAsTheyAre)
{
    ChannelCode code = "D0RIBS04OUPEDSX0";
    EXPECT_EQ(code.testObject(), 'D');
    EXPECT_EQ(code.position(), '0');
    EXPECT_EQ(code.mainLocation(), "RIBS");
    EXPECT_EQ(code.fineLocation1(), "04");
    EXPECT_EQ(code.fineLocation2(), "OU");
    EXPECT_EQ(code.fineLocation3(), "PE");
    EXPECT_EQ(code.physicalDimension(), "DS");
    EXPECT_EQ(code.direction(), 'X');
    EXPECT_EQ(code.filterLetter(), '0');
    code.setFilterLetter('B');
    // The result carries the B set just before as well as the new direction.
    EXPECT_EQ(code.withDirection('L'), "D0RIBS04OUPEDSLB");

    // A code read from a file keeps its length until a part is set.
    ChannelCode shortCode = "D0RIBS";
    EXPECT_EQ(shortCode.fineLocation1(), "");
    EXPECT_EQ(shortCode.direction(), ' ');
    EXPECT_EQ(shortCode.size(), 6u);
    // Setting the direction pads the six characters with blanks to the full 16, so Y lands at
    // index 14 and the filter letter stays blank.
    shortCode.setDirection('Y');
    EXPECT_EQ(shortCode, "D0RIBS        Y ");

    EXPECT_EQ(ChannelCode::ambient("D0", "TO", "RE"), "D0SENSTORE99PO00");
    EXPECT_TRUE(ChannelCode("D0SENSLE9999PO00").isAmbient());
    EXPECT_TRUE(ChannelCode("D0RIBS01LEWSDSLB").isLengthChange());

    std::string cell = "D 0 RIBS 04 OU PE DS X/Y ";
    LedCodeCell::setTestObject(cell, 'P');
    LedCodeCell::setPosition(cell, '3');
    // The blanks between the parts are dropped, Y is chosen from X/Y, and the closing filter
    // letter 0 is supplied, since the cell holds none.
    EXPECT_EQ(LedCodeCell::channelCode(cell, 'Y'), "P3RIBS04OUPEDSY0");
}
