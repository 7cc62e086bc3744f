// SPDX-License-Identifier: GPL-3.0-or-later
// The Plot and Export pages on data sets read back from files our writers wrote:
// the choices offered, the filter and zeroing controls, markers, legends,
// outlines, the graph's mouse and keyboard operations, and the export button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QProgressDialog>
#include <cmath>
#include <qcustomplot.h>

#include "files/ExportFixtures.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "processing/Butfilt.h"
#include "processing/Zeroing.h"
#include "support/FakeOperator.h"
#include "ui/ExportPage.h"
#include "ui/Graph.h"
#include "ui/MainWindow.h"
#include "ui/PlotData.h"
#include "ui/PlotPage.h"
#include "ui/PlotPageView.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::testing::TempDir;
using ui::Ctl;

namespace {

// A fixed time of saving handed to FileSaveTo by Pages::load, so that nothing in a written file
// depends on when the test runs.
const LocalTime Now{2026, 12, 31, 7, 8, 9};

// A data set as a download leaves it: smooth rib motion with some noise, ambient
// light near 1500, the time column from `startMs`.
DataSet makeSet(DeviceType type, int rows, int columns = 0, float startMs = -10.0f)
{
    DataSet r = torvan::testing::makeRecord(type, rows, columns);
    // Column 0 is the time, columns 1 to `leds` are positions and the next `ambientCount` columns
    // are ambient light. A two-coordinate set of 12 LEDs therefore has positions in 1 to 24 and
    // its first ambient channel at 25.
    const int leds = r.ledCount * r.coordsPerLed;
    for (int i = 0; i < rows; ++i) {
        r.at(i, 0) = static_cast<float>(startMs + i * r.samplePeriodMs);
        for (int c = 1; c < r.columnCount; ++c) {
            const bool ambient = c > leds && c <= leds + r.ambientCount;
            // The noise turns by 2.1 * (c + 1) radians per sample, much faster than the motion's
            // 0.013, which gives the filters something to remove. It is computed, not random, so
            // every run sees the same set.
            const double noise = 0.8 * std::sin(2.1 * i * (c + 1));
            // Positions swing about 40 + c: channel 1 stays between 41 - 13.3 = 27.7 and 41 + 13.3
            // = 54.3. No sample comes below 12, so none counts as a marker for plotMarkerAt unless
            // a test writes one in.
            r.at(i, c) = ambient ? static_cast<float>(1500 + 2 * ((i + c) % 7) + noise)
                                 : static_cast<float>(40.0 + c + 12.5 * std::sin(0.013 * i + c) + noise);
        }
    }
    r.startTimeMs = startMs;
    // Each channel's offset is the mean of its first 100 samples, or of all samples in a shorter
    // set. `rows` must be at least 1, since it divides the sum.
    for (int c = 1; c < r.columnCount; ++c) {
        double sum = 0;
        for (int i = 0; i < std::min(rows, 100); ++i)
            sum += r.at(i, c);
        r.channelOffsets[static_cast<std::size_t>(c)] = static_cast<float>(sum / std::min(rows, 100));
    }
    return r;
}

// Gives every sensor position a code that can be told apart in a legend. Both default choices are
// 0, which is CSV and absolute values; tests that need another default change `config` before they
// load a set.
Config testConfig()
{
    Config c;
    for (std::size_t i = 0; i < 18; ++i) {
        // The added zero keeps all codes ten characters long: index 0 gives "RIBS 01 LE" and index
        // 9 gives "RIBS 10 LE". With a coordinate such as " X" they still fit the 13-character
        // name column of the legend.
        c.wsidLeftCodes[i] = "RIBS " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " LE";
        c.wsidRightCodes[i] = "RIBS " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " RI";
    }
    // Twelve codes, six per side: indices 0 to 5 give ribs 01 to 06 LE, and indices 6 to 11 start
    // again at 01 with RI.
    for (std::size_t i = 0; i < 12; ++i)
        c.h3Codes[i] = "RIBS 0" + std::to_string(i % 6 + 1) + (i < 6 ? " LE" : " RI");
    c.defaultExportFormat = 0;
    c.defaultRelativeAbsolute = 0;
    return c;
}

// The window with both pages, wired to one data set and a scripted operator, without being shown.
// Members are built in the order declared: `gui` is made from the members above it and the pages
// from `gui`, so moving one up would use something not yet constructed.
struct Pages {
    AppState app;
    Config config = testConfig();
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    ui::PlotPage plotPage{gui};
    ui::ExportPage exportPage{gui};
    TempDir dir;

    Pages()
    {
        plotPage.wire();
        exportPage.wire();
    }

    // Writes `set` with the writer of `format` (0 CSV, 1 DIAdem, 2 ISO MME) and
    // reads the file back into the window's data set.
    void load(DataSet set, int format = 0, int filter = 0, int absRel = 0)
    {
        // Indexed by format, so the order must match 0 CSV, 1 DIAdem, 2 ISO MME. The name is the
        // same for each load, and test code relies on it, for instance when it looks for "SET.CSV"
        // in a picture's title.
        static const char* names[] = {"SET.CSV", "SET.DAT", "SET.MME"};
        const std::string path = dir.file(names[format]);
        ExportChoice choice{format, filter, absRel};
        // A failed ASSERT leaves only load(), not the test that called it; the test then goes on
        // with whatever `record` holds. The first failure reported is the one to look at.
        ASSERT_EQ(FileSaveTo(op, config, set, choice, path, Now), 0);
        // The ISO writer is given SET.MME but puts its files in a folder of that name, so the file
        // to read is SET/SET.MME. As the writer refuses a folder that exists, format 2 can be
        // loaded once per Pages object.
        const std::string readPath = format == 2 ? dir.file("SET/SET.MME") : path;
        // Reading goes through the window's own hooks, the way an opened file does, so the rings,
        // switches and indicators can be checked right after load() without another call.
        ASSERT_EQ(ReadDataFile(record, readPath, config, op, ui::windowFileReadHooks(gui)), 0) << readPath;
    }

    QCustomPlot* plot() const { return w.graph(Ctl::DATAPLOT)->plot(); }
    // Pairs of value and text in the order of the ring. The value is what PlotData goes by; the
    // position differs from it, as 28 is the eighth entry for a 61-column WorldSID.
    std::vector<std::pair<int, std::string>> entries() const
    {
        std::vector<std::pair<int, std::string>> out;
        ui::Ring* r = w.ring(Ctl::PLOTDATA);
        for (int i = 0; i < r->count(); ++i)
            out.emplace_back(r->valueAt(i).toInt(), r->labelAt(i).toStdString());
        return out;
    }
    // Selects by value and draws by calling PlotData directly. Tests about what happens when the
    // operator changes a control emit committed() instead, as the zoom and looks are kept or
    // dropped on that path.
    void choose(int value)
    {
        ASSERT_TRUE(w.ring(Ctl::PLOTDATA)->selectValue(value)) << value;
        ui::PlotData(gui);
    }
    // The values of trace k (vertical values; keys for `keys`).
    std::vector<double> trace(int k, bool keys = false) const
    {
        std::vector<double> out;
        // Time plots are QCPGraph and trajectories QCPCurve, two classes with separate data
        // containers, hence the two casts. A graph keeps its points sorted by key, a curve by its
        // parameter, so a curve may run back and forth horizontally. Anything else gives an empty
        // vector.
        QCPAbstractPlottable* p = plot()->plottable(k);
        if (auto* g = qobject_cast<QCPGraph*>(p))
            for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
                out.push_back(keys ? it->key : it->value);
        else if (auto* c = qobject_cast<QCPCurve*>(p))
            for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
                out.push_back(keys ? it->key : it->value);
        return out;
    }
    std::string name(int k) const { return plot()->plottable(k)->name().toStdString(); }
};

// The expected trace of a channel drawn as it was read. Widening float to double is exact, so
// tests can compare whole vectors for equality, without a tolerance.
std::vector<double> column(const DataSet& r, int c)
{
    std::vector<double> out;
    for (int i = 0; i < r.sampleCount; ++i)
        out.push_back(r.at(i, c));
    return out;
}

// The expected trace of a filtered channel. The offset is taken off first and the filter runs on
// the zeroed values in place, in float, so that the result can equal the drawn trace exactly. The
// sample interval comes from the first two times, so the set needs at least two rows.
std::vector<double> filtered(const DataSet& r, int c, int cfc, float offset = 0.0f)
{
    std::vector<float> v;
    for (int i = 0; i < r.sampleCount; ++i)
        v.push_back(r.at(i, c) - offset);
    Butfilt(v.data(), cfc, r.sampleCount, r.at(1, 0) - r.at(0, 0));
    return {v.begin(), v.end()};
}

// ---------------------------------------------------------------- choices

struct ChoiceCase {
    const char* name;
    DeviceType type;
    // 0 leaves the number of columns to makeRecord. WorldSID sets need it given, because the
    // choices offered depend on it.
    int columns;
    std::vector<int> values;
};

TEST(PlotChoices, OfferedPerDataSetInOrder)
{
    const std::vector<int> wsid61 = {4, 5, 6, 7, 8, 9, 10, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    // The lists grow with the columns: 73 add 11 and 12, and 91 add 13 to 15 as well. The
    // trajectories 28 to 39 follow the time plots in each list, so the loop appends them after the
    // extra time plots.
    std::vector<int> wsid73 = {4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<int> wsid91 = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int v = 28; v <= 39; ++v) {
        wsid73.push_back(v);
        wsid91.push_back(v);
    }
    const ChoiceCase cases[] = {
        {"Polar", Polar, 0, {0, 1, 3}},
        {"Hybrid50th", Hybrid50th, 0, {0, 1, 3, 16, 17, 18, 19, 20, 21}},
        {"WorldSID 61", WorldSid, 61, wsid61},
        {"WorldSID 73", WorldSid, 73, wsid73},
        {"WorldSID 91", WorldSid, 91, wsid91},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New pages for every case, so that no selection or list of the case before can make this
        // one pass.
        Pages p;
        p.load(makeSet(c.type, 300, c.columns));
        std::vector<int> values;
        for (const auto& e : p.entries())
            values.push_back(e.first);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(p.w.ring(Ctl::PLOTDATA)->index(), 0);
        EXPECT_FALSE(p.w.isShown(Ctl::TN_DIR_MSG));
    }
    // The entry texts of one full list.
    Pages p;
    p.load(makeSet(Hybrid50th, 200));
    const auto e = p.entries();
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0].second, "all X");
    EXPECT_EQ(e[1].second, "all Y");
    EXPECT_EQ(e[2].second, "Ambient Light");
    EXPECT_EQ(e[3].second, "Rib 1 XY");
    EXPECT_EQ(e[8].second, "Rib 6 XY");
    DataSet w91 = makeSet(WorldSid, 10, 91);
    const auto all = ui::plotChoices(w91);
    // These are positions in the 91-column list, not values: position 7 holds value 11, position 9
    // value 13, position 12 value 28 and position 23, the last, value 39.
    EXPECT_STREQ(all[7].entry, "Uncorr. SP/IRT");
    EXPECT_STREQ(all[9].entry, "Shldr Len Chg");
    EXPECT_STREQ(all[12].entry, "Shoulder XY");
    EXPECT_STREQ(all[23].entry, "Abdomen 2 YZ");
    // Three coordinates below 18 LEDs add "all Z".
    DataSet sid = makeSet(SidIIs, 10, 22);
    // The set has only 22 columns, and plotChoices is asked directly, without a window or a file.
    std::vector<int> sidValues;
    for (const auto& c : ui::plotChoices(sid))
        sidValues.push_back(c.value);
    EXPECT_EQ(sidValues, (std::vector<int>{0, 1, 2, 3}));
}

TEST(PlotChoices, TimePlotChannelsAndTraceCount)
{
    Pages p;
    p.load(makeSet(WorldSid, 200, 91));
    // The 54 position channels are shown nine at a time, so 4 starts at rib 01 X and 5 at rib 10
    // X, the tenth code of the left table. Choice 10 has the six ambient channels.
    struct {
        int value;
        int traces;
        const char* firstLegendStart;
    } cases[] = {{4, 9, "RIBS 01 LE X"}, {5, 9, "RIBS 10 LE X"}, {7, 9, "RIBS 10 LE Y"}, {9, 9, "RIBS 10 LE Z"},
                 {10, 6, "Top Red"},     {11, 6, "RIBS 02 LE U"}, {14, 9, "RIBS 04 LE L"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        p.choose(c.value);
        EXPECT_EQ(p.plot()->plottableCount(), c.traces);
        // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts
        // with". The rest of the name holds the maximum and minimum, which are not of interest
        // here.
        EXPECT_EQ(p.name(0).rfind(c.firstLegendStart, 0), 0u) << p.name(0);
        EXPECT_EQ(p.plot()->xAxis->label(), "Time (ms)");
        EXPECT_EQ(p.plot()->yAxis->label(), "");
        // The window is not shown in this test, so isVisible() would be false for every widget.
        // isVisibleTo() tells whether the caption would appear once its graph does.
        EXPECT_TRUE(p.w.graph(Ctl::DATAPLOT)->captionLabel()->isVisibleTo(p.w.graph(Ctl::DATAPLOT)));
        for (int k = 0; k < c.traces; ++k)
            EXPECT_EQ(ui::toRgb(p.plot()->plottable(k)->pen().color()), ui::traceColor(k));
    }
    // Ribs 1-3 X are the X channels 1, 4, ... 25; the trace is the column as read
    // (the length changes left "600" selected, open again now).
    p.w.ring(Ctl::PLOTFILTER)->selectValue(0);
    p.choose(4);
    EXPECT_FALSE(p.w.isDimmed(Ctl::PLOTFILTER));
    // X, Y and Z of a LED lie side by side, so the X channel of trace k is 1 + 3k, and trace 2 is
    // column 7.
    EXPECT_EQ(p.trace(2), column(p.record, 7));
    EXPECT_EQ(p.trace(0, true), column(p.record, 0));
}

// ---------------------------------------------------------------- filter and zeroing controls

TEST(PlotFilter, UnfilteredSetDrawsFilteredTracesClassBFileIsNotFilteredAgain)
{
    Pages p;
    p.load(makeSet(Polar, 600));
    EXPECT_FALSE(p.w.isDimmed(Ctl::PLOTFILTER));
    p.w.ring(Ctl::PLOTFILTER)->selectValue(600);
    p.choose(0);
    // Trace 0 of "all X" is channel 1. The comparison with the unfiltered column on the next line
    // shows that the filter changed something; without it, a filter that did nothing on both sides
    // would pass.
    EXPECT_EQ(p.trace(0), filtered(p.record, 1, 600));
    EXPECT_NE(p.trace(0), column(p.record, 1));

    Pages b;
    // Saved through the class 600 filter, so the file itself carries class B. The ring must then
    // show 600 and stay closed, both after reading and after drawing.
    b.load(makeSet(Polar, 600), 0, 600);
    ASSERT_EQ(b.record.filterCode, 'B');
    EXPECT_EQ(b.w.ring(Ctl::PLOTFILTER)->label(), "600");
    EXPECT_TRUE(b.w.isDimmed(Ctl::PLOTFILTER));
    b.choose(1);
    EXPECT_EQ(b.w.ring(Ctl::PLOTFILTER)->label(), "600");
    EXPECT_TRUE(b.w.isDimmed(Ctl::PLOTFILTER));
    // Choice 1 is "all Y", whose first channel is 2. Equality with the column as read shows that
    // the values did not go through the filter a second time.
    EXPECT_EQ(b.trace(0), column(b.record, 2));
}

TEST(PlotFilter, LengthChangesShow600DimmedAndAreNotFilteredAgain)
{
    Pages p;
    p.load(makeSet(WorldSid, 300, 91));
    // Another class is selected on purpose: the length changes have to move the ring to 600
    // whatever it held before.
    p.w.ring(Ctl::PLOTFILTER)->selectValue(180);
    p.choose(13);
    EXPECT_EQ(p.w.ring(Ctl::PLOTFILTER)->label(), "600");
    EXPECT_TRUE(p.w.isDimmed(Ctl::PLOTFILTER));
    EXPECT_EQ(p.plot()->plottableCount(), 3);
    // Choice 13 takes the columns past the 73 of the smaller layout, so its first trace is column
    // 73, drawn as stored.
    EXPECT_EQ(p.trace(0), column(p.record, 73));
}

TEST(PlotZeroing, SwitchFollowsPreTriggerData)
{
    // Zeroing needs data from -10 ms or earlier and at least 100 samples. The first case starts
    // too late, the third is one sample short, and the second meets both limits exactly.
    struct {
        float start;
        int rows;
        bool dimmed;
    } cases[] = {{-5.0f, 400, true}, {-10.0f, 100, false}, {-10.0f, 99, true}, {-20.0f, 400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " ms, " << c.rows << " samples");
        Pages p;
        // Switched on before the set is loaded, so that a dimmed switch found off was turned off
        // by the loading and did not merely start that way.
        p.w.switchCtl(Ctl::REL_ABS_SWITCH)->setOn(true);
        p.load(makeSet(Polar, c.rows, 0, c.start));
        EXPECT_EQ(p.w.isDimmed(Ctl::REL_ABS_SWITCH), c.dimmed);
        if (c.dimmed) {
            EXPECT_FALSE(p.w.switchCtl(Ctl::REL_ABS_SWITCH)->isOn());
        }
        p.choose(0);
        // Drawing sets up the switch again, and it must come to the same answer as the loading
        // did.
        EXPECT_EQ(p.w.isDimmed(Ctl::REL_ABS_SWITCH), c.dimmed);
    }
}

TEST(PlotZeroing, AmbientLightCanBeZeroedAndFilteredOnARelativeFilteredSet)
{
    Pages p;
    // An ISO file with class 180 and values relative to the pre-trigger average. The checks that
    // follow make sure that both marks survived the file before the controls are judged by them.
    p.load(makeSet(Polar, 500), 2, 180, 1);
    ASSERT_EQ(p.record.isRelative, 1);
    ASSERT_EQ(p.record.filterCode, 'C');
    EXPECT_TRUE(p.w.switchCtl(Ctl::REL_ABS_SWITCH)->isOn());
    EXPECT_TRUE(p.w.isDimmed(Ctl::REL_ABS_SWITCH));
    EXPECT_TRUE(p.w.isDimmed(Ctl::PLOTFILTER));

    // Positions are relative already: drawn as they are.
    p.choose(0);
    EXPECT_EQ(p.trace(0), column(p.record, 1));

    // Ambient light is treated apart from the positions: on the same set both controls open again
    // when choice 3 is drawn.
    p.choose(3);
    EXPECT_FALSE(p.w.isDimmed(Ctl::REL_ABS_SWITCH));
    EXPECT_FALSE(p.w.isDimmed(Ctl::PLOTFILTER));
    EXPECT_EQ(p.name(0).rfind("Left", 0), 0u);
    EXPECT_EQ(p.name(1).rfind("Right", 0), 0u);
    // Channel 13 is the first after the 12 position channels of a Polar set. It is both zeroed
    // with its own offset and filtered with 180, the class of the set.
    EXPECT_EQ(p.trace(0), filtered(p.record, 13, 180, p.record.channelOffsets[13]));

    // The operator turns zeroing off for the ambient light.
    p.w.switchCtl(Ctl::REL_ABS_SWITCH)->setOn(false);
    p.w.ring(Ctl::PLOTFILTER)->selectValue(0);
    ui::PlotData(p.gui);
    EXPECT_EQ(p.trace(0), filtered(p.record, 13, 180));  // the set's class comes back
}

TEST(PlotZeroing, MarkerSampleStaysAtItsNumber)
{
    DataSet set = makeSet(Polar, 400);
    // Ten samples with x = y = 9 meet the marker rule: 9 is below 12 and the two differ by 0, less
    // than 1. They lie past the first 100 rows, which makeSet has used for its averages.
    for (int i = 200; i < 210; ++i) {
        set.at(i, 1) = 9.0f;
        set.at(i, 2) = 9.0f;
    }
    Pages p;
    p.load(set);
    p.w.switchCtl(Ctl::REL_ABS_SWITCH)->setOn(true);
    p.choose(0);
    const std::vector<double> x = p.trace(0);
    const float offset = p.record.channelOffsets[1];
    // With an offset of 0 a zeroed trace would look like a plain one, and the checks below would
    // show nothing.
    ASSERT_NE(offset, 0.0f);
    EXPECT_EQ(x[205], 9.0);
    // An ordinary sample is shifted by the offset while the marker at 205 stays 9. The subtraction
    // is done in float before widening, to match the drawn value to the last bit.
    EXPECT_EQ(x[100], static_cast<double>(p.record.at(100, 1) - offset));
    p.choose(1);
    EXPECT_EQ(p.trace(0)[205], 9.0);
    // Unit check of the test itself: |x| < 12, ||x| - |y|| < 1.
    DataSet r = makeSet(SidIIs, 3, 22);
    // Row 0 is a marker in all three coordinates: the amounts 11.5, 11.0 and 10.8 are below 12 and
    // differ by 0.7 at most. Row 1 fails because 12 is not below 12.
    r.at(0, 1) = -11.5f, r.at(0, 2) = 11.0f, r.at(0, 3) = 10.8f;
    r.at(1, 1) = 12.0f, r.at(1, 2) = 12.0f, r.at(1, 3) = 12.0f;
    // Here 5.0 and 5.5 agree within 1 but 7.0 does not, so the row is a marker for two coordinates
    // and not for three. The last argument of plotMarkerAt says whether the third is compared too.
    r.at(2, 1) = 5.0f, r.at(2, 2) = 5.5f, r.at(2, 3) = 7.0f;
    EXPECT_TRUE(plotMarkerAt(r, 0, 1, true));
    EXPECT_FALSE(plotMarkerAt(r, 1, 1, true));
    EXPECT_TRUE(plotMarkerAt(r, 2, 1, false));
    EXPECT_FALSE(plotMarkerAt(r, 2, 1, true));
    EXPECT_FALSE(plotMarkerAt(r, 0, 21, false));  // no channel 22 to compare with
}

// ---------------------------------------------------------------- legends

TEST(PlotLegend, NumbersAndColumns)
{
    struct {
        float value;
        const char* text;
    } numbers[] = {{1234.7f, "1234"}, {998.96f, "999.0"}, {-1234.7f, "-1234"}, {12.3f, "12.3"},
                   {0.04f, " 0.0"},   {-45.6f, "-45.6"}, {999.0f, "999"},    {-998.9f, "-998.9"},
                   {-0.04f, " 0.0"}};
    for (const auto& n : numbers)
        EXPECT_EQ(ui::legendNumber(n.value), n.text) << n.value;
    // The name fills 13 characters and each number is set to the right in 8, maximum first. "12.3"
    // thus has four spaces before it, plus the one that fills up the name.
    EXPECT_EQ(ui::legendText("RIBS 04 LE X", 12.3f, -45.6f), "RIBS 04 LE X     12.3   -45.6");
    // Values beyond 65535 either way are held at that limit, so a wild value cannot push the
    // columns apart.
    EXPECT_EQ(ui::legendText("Left", 70000.0f, -1.0e6f), "Left            65535  -65535");

    DataSet set = makeSet(Polar, 300);
    for (int i = 0; i < 300; ++i) {
        // Channel 1 runs through 100, 101 and 102, and one sample is raised to 1234.7 below, so
        // its maximum and minimum are known. Channel 3 is the X of the next LED and becomes trace
        // 1.
        set.at(i, 1) = 100.0f + static_cast<float>(i % 3);
        set.at(i, 3) = 900.0f;
    }
    set.at(150, 1) = 1234.7f;
    set.at(150, 3) = 998.96f;
    Pages p;
    p.load(set);
    p.choose(0);
    EXPECT_EQ(p.name(0).substr(13, 8), "    1234");
    EXPECT_EQ(p.name(0).substr(21, 8), "   100.0");
    EXPECT_EQ(p.name(1).substr(13, 8), "   999.0");
    // The columns are made with spaces, so they line up only in a font whose characters are all
    // equally wide.
    EXPECT_EQ(p.plot()->legend->itemWithPlottable(p.plot()->plottable(0))->font().family(), "Courier New");
}

// ---------------------------------------------------------------- trajectories

TEST(PlotTrajectory, RibXYWithRangeOutlineAndMirroring)
{
    Pages p;
    p.load(makeSet(Hybrid50th, 300));
    // Value 16 is rib 1, so 17 is rib 2. The range outline is drawn first and takes index 0, which
    // moves the sides to 1 and 2.
    p.choose(17);
    ASSERT_EQ(p.plot()->plottableCount(), 3);
    EXPECT_EQ(p.name(0), "Range");
    EXPECT_EQ(p.name(1), "Left");
    EXPECT_EQ(p.name(2), "Right");
    EXPECT_EQ(p.plot()->plottable(0)->pen().width(), 3);
    EXPECT_EQ(p.plot()->plottable(1)->pen().width(), 2);
    EXPECT_EQ(p.plot()->xAxis->label(), "Y (mm)");
    EXPECT_EQ(p.plot()->yAxis->label(), "X (mm)");
    EXPECT_FALSE(p.plot()->yAxis->rangeReversed());
    EXPECT_FALSE(p.w.graph(Ctl::DATAPLOT)->captionLabel()->isVisibleTo(p.w.graph(Ctl::DATAPLOT)));
    // Only the horizontal coordinates of the outline. They are held as float and the trace as
    // double, and 93.5f is exact where 88.7f is not, hence the comparison as float.
    const std::vector<float> outline{93.5f, 88.7f, 29, -29, -88.7f, -93.5f};
    ASSERT_EQ(p.trace(0, true).size(), outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(p.trace(0, true)[i]), outline[i]);
    // Rib 2: Y is channel 4, X channel 3; Right is 12 channels on.
    EXPECT_EQ(p.trace(1, true), column(p.record, 4));
    EXPECT_EQ(p.trace(1), column(p.record, 3));
    EXPECT_EQ(p.trace(2, true), column(p.record, 16));

    // Only the exact text "Right Side" turns the outline over, here in both directions. The same
    // words in capitals are handled like "Left Side".
    struct {
        const char* label;
        double firstH;
        double firstV;
    } sides[] = {{"Right Side", -93.5, -90}, {"RIGHT SIDE", 93.5, 90}, {"Left Side", 93.5, 90}};
    for (const auto& s : sides) {
        p.record.directionLabel = s.label;  // the side the data set was recorded with
        ui::PlotData(p.gui);
        EXPECT_DOUBLE_EQ(p.trace(0, true)[0], s.firstH) << s.label;
        EXPECT_DOUBLE_EQ(p.trace(0)[0], s.firstV) << s.label;
    }
    // With zeroing on there is no outline.
    p.w.switchCtl(Ctl::REL_ABS_SWITCH)->setOn(true);
    ui::PlotData(p.gui);
    // Without the outline the traces move up by one, so Left is now plottable 0. Indices from
    // before the switch no longer hold.
    EXPECT_EQ(p.plot()->plottableCount(), 2);
    EXPECT_EQ(p.name(0), "Left");
}

TEST(PlotTrajectory, WorldSidYZReversedAndOnlyHorizontalMirrored)
{
    Pages p;
    p.load(makeSet(WorldSid, 300, 61));
    p.choose(35);
    ASSERT_EQ(p.plot()->plottableCount(), 4);
    EXPECT_EQ(p.name(1), "Rear");
    EXPECT_EQ(p.name(2), "Middle");
    EXPECT_EQ(p.name(3), "Front");
    EXPECT_EQ(p.plot()->yAxis->label(), "Z (mm)");
    EXPECT_TRUE(p.plot()->yAxis->rangeReversed());
    // Thorax 1 (rib 1): Y channel 11, Z channel 12; Middle is 3 channels on.
    EXPECT_EQ(p.trace(2, true), column(p.record, 14));
    EXPECT_EQ(p.trace(2), column(p.record, 15));
    // The YZ outline starts at (-110, 88) for this set. For "Right Side" the horizontal value
    // below turns to 110 while the vertical one stays 88, unlike the XY outline of the Hybrid set,
    // where both change sign.
    EXPECT_EQ(p.trace(0, true)[0], -110);
    EXPECT_EQ(p.trace(0)[0], 88);
    const auto right = ui::rangeOutline(WorldSid, 35, "Right Side");
    EXPECT_EQ(right[0].horizontal, 110);
    EXPECT_EQ(right[0].vertical, 88);
    const auto xy = ui::rangeOutline(WorldSid5th, 31, "Right Side");
    EXPECT_EQ(xy[0].horizontal, 100);
    EXPECT_EQ(xy[0].vertical, -120);
    // A type with no outline for the choice gives an empty list, so callers must check before they
    // take the first point.
    EXPECT_TRUE(ui::rangeOutline(Polar, 28, "Left Side").empty());
    // One plot object serves all choices, so a time plot after a YZ trajectory has to put the
    // vertical axis back the right way up.
    p.choose(4);
    EXPECT_FALSE(p.plot()->yAxis->rangeReversed());
}

TEST(PlotData, NothingLoadedLeavesTheGraph)
{
    Pages p;
    ASSERT_EQ(p.w.string(Ctl::StrStatus)->text(), "Nothing to Export");
    // No file has been read and the record is empty; drawing must return without adding a trace.
    ui::PlotData(p.gui);
    EXPECT_EQ(p.plot()->plottableCount(), 0);
}

TEST(PlotHelp, PopupTextAsPromised)
{
    Pages p;
    // The fake operator has to know of the popup before the click, as the handler shows it while
    // click() is still running.
    p.op.expectMessage("Help");
    p.w.button(Ctl::PLOTHELP)->click();
    ASSERT_EQ(p.op.messages().size(), 1u);
    const std::string text = p.op.messages()[0].text;
    EXPECT_EQ(text.rfind(ui::plottext::Help, 0), 0u);
    EXPECT_NE(text.find("CTRL and SPACEBAR \nYou can UNDO the last 25 operations\n"), std::string::npos);
    EXPECT_NE(text.find("\n\nRight click on a trace name in the Legend Box to change colors, line thickness, "
                        "and plot style"),
              std::string::npos);
}

// ---------------------------------------------------------------- the graph's operations

void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // Qt gives the buttons held after the event, so a release of the only button has none. For a
    // press or a move it is the button itself, and for a hover with NoButton the set is empty.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, mods);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the handler is done when send() returns. pressKey works the same way.
    QCoreApplication::sendEvent(target, &e);
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(target, &e);
}

// Pages with the window really on screen, for tests that work in pixels. The order counts: the
// Plot tab gets its size only when the pending layout events are processed, and only the replot
// after that gives the axis area and legend entries their final rectangles.
struct ShownPages : Pages {
    ShownPages()
    {
        w.resize(1320, 760);
        w.show();
        load(makeSet(Hybrid50th, 2000));
        w.setActivePage(ui::tabs::Plot);
        QApplication::processEvents();
        plot()->replot();
    }
    ui::PlotPageView* view() const { return plotPage.view(); }
};

TEST(PlotGraph, ZoomPanUndoAndZoomOut)
{
    ShownPages p;
    QCustomPlot* plot = p.plot();
    const QRect area = plot->axisRect()->rect();
    const QCPRange x0 = plot->xAxis->range();
    const QCPRange y0 = plot->yAxis->range();

    // Zoom box.
    const QPoint a = area.topLeft() + QPoint(area.width() / 4, area.height() / 4);
    const QPoint b = area.topLeft() + QPoint(area.width() / 2, area.height() / 2);
    // The coordinates under the corner are read before the drag, as the drag changes the mapping
    // from pixels to values.
    const double boxLeft = plot->xAxis->pixelToCoord(a.x());
    const double boxTop = plot->yAxis->pixelToCoord(a.y());
    send(plot, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::ControlModifier);
    send(plot, QEvent::MouseMove, b, Qt::LeftButton, Qt::ControlModifier);
    send(plot, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::ControlModifier);
    const QCPRange x1 = plot->xAxis->range();
    EXPECT_NEAR(x1.size(), x0.size() / 4, x0.size() / 100);
    EXPECT_NEAR(x1.lower, boxLeft, x1.size() / 50);
    EXPECT_NEAR(plot->yAxis->range().upper, boxTop, plot->yAxis->range().size() / 50);

    // Pan by 100 pixels to the right moves the range left.
    const QCPRange beforePan = plot->xAxis->range();
    send(plot, QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    send(plot, QEvent::MouseMove, b + QPoint(100, 0), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    send(plot, QEvent::MouseButtonRelease, b + QPoint(100, 0), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(plot->xAxis->range().size(), beforePan.size(), 1e-9);
    EXPECT_LT(plot->xAxis->range().lower, beforePan.lower);

    // Zoom out doubles the spans.
    const QCPRange beforeOut = plot->xAxis->range();
    // Ctrl with a right click zooms out by a factor of 2. Box, pan and this click count as one
    // operation each, which makes the three history entries checked below.
    send(plot, QEvent::MouseButtonPress, b, Qt::RightButton, Qt::ControlModifier);
    send(plot, QEvent::MouseButtonRelease, b, Qt::RightButton, Qt::ControlModifier);
    EXPECT_NEAR(plot->xAxis->range().size(), 2 * beforeOut.size(), 1e-9);
    EXPECT_EQ(p.view()->historySize(), 3);

    // Ctrl+Space undoes zoom out, pan and zoom, back to the first picture.
    for (int i = 0; i < 3; ++i)
        pressKey(plot, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, x0.lower);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().upper, x0.upper);
    EXPECT_DOUBLE_EQ(plot->yAxis->range().lower, y0.lower);
    // All three entries are used up, so undo() returns false. The loop further down relies on that
    // to end.
    EXPECT_FALSE(p.view()->undo());

    // Only the last 25 operations are kept.
    for (int i = 0; i < 30; ++i)
        p.view()->zoomOut();
    int undone = 0;
    while (p.view()->undo())
        ++undone;
    EXPECT_EQ(undone, 25);
    EXPECT_NEAR(plot->xAxis->range().size(), x0.size() * 32, x0.size() * 1e-6);  // 5 zoom-outs stay
}

TEST(PlotGraph, LegendMenuChangesColourThicknessAndStyle)
{
    ShownPages p;
    p.choose(0);
    QCustomPlot* plot = p.plot();
    // The rectangles of the legend entries are set while drawing, so the click position is right
    // only after a replot.
    plot->replot();
    QCPAbstractLegendItem* item = plot->legend->item(1);
    ASSERT_NE(item, nullptr);
    const QPoint at = item->rect().center();
    EXPECT_EQ(p.view()->legendPlottableAt(at), plot->plottable(1));
    send(plot, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::NoModifier);
    // The menu is found after send() has returned, so the handler must open it without waiting for
    // a choice. A menu run modally would hang the test.
    auto* menu = plot->findChild<QMenu*>("LegendMenu");
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Color...", "Line Thickness", "Plot Style"}));

    // Replaces the colour dialog with a fixed answer. It must be in place before the action is
    // triggered, otherwise the test would wait for an operator.
    p.view()->askColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
    menu->actions()[0]->trigger();
    EXPECT_EQ(plot->plottable(1)->pen().color(), QColor(0x12, 0x34, 0x56));
    menu->actions()[1]->menu()->actions()[3]->trigger();  // "4"
    EXPECT_EQ(plot->plottable(1)->pen().width(), 4);
    menu->actions()[2]->menu()->actions()[1]->trigger();  // "Dashed Line"
    EXPECT_EQ(plot->plottable(1)->pen().style(), Qt::DashLine);
    menu->actions()[2]->menu()->actions()[3]->trigger();  // "Points"
    auto* g = qobject_cast<QCPGraph*>(plot->plottable(1));
    // "Points" removes the line and draws a disc at each sample; the line styles only change the
    // pen.
    EXPECT_EQ(g->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    menu->close();
    // The other traces keep theirs.
    EXPECT_EQ(plot->plottable(0)->pen().width(), 2);
}

TEST(PlotGraph, CrosshairReadoutAndSavedPictures)
{
    ShownPages p;
    QCustomPlot* plot = p.plot();
    const QPoint c = plot->axisRect()->rect().center();
    send(plot, QEvent::MouseMove, c, Qt::NoButton, Qt::NoModifier);
    // The expected text is worked out from the pixel, with two decimals. The readout follows the
    // pointer and does not snap to a sample's time.
    const QString expected = QString("Time (ms): %1").arg(plot->xAxis->pixelToCoord(c.x()), 0, 'f', 2);
    EXPECT_TRUE(p.view()->readout().startsWith(expected)) << p.view()->readout().toStdString();
    EXPECT_TRUE(p.view()->readout().contains("Value: "));

    for (const char* name : {"shot.png", "shot.pdf"}) {
        const QString path = QString::fromStdString(p.dir.file(name));
        p.view()->askPicturePath = [path](bool) { return path; };
        ASSERT_TRUE(p.view()->savePicture(path));
        // A lower limit that an empty file or a bare header would not reach.
        EXPECT_GT(std::filesystem::file_size(p.dir.file(name)), 1000u) << name;
    }
    QImage png(QString::fromStdString(p.dir.file("shot.png")));
    EXPECT_EQ(png.size(), plot->size());
}

TEST(PlotGraph, SamePixelPointsAreDropped)
{
    QVector<QPointF> pts;
    for (int i = 0; i < 1000; ++i)
        pts.append(QPointF(10.0 + i * 0.001, 20.0));  // all in pixel (10, 20)
    pts.append(QPointF(15.2, 20.0));
    pts.append(QPointF(15.7, 21.5));
    // One point is kept for each run in the same pixel, the first of it. Of the 1002 points those
    // are number 0, number 1000 at pixel (15, 20) and the last at (15, 21).
    const QVector<QPointF> out = ui::dropSamePixelPoints(pts);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], pts[0]);
    EXPECT_EQ(out[1], pts[1000]);
    EXPECT_EQ(out[2], pts.back());

    // A straight run keeps its ends; a one-pixel bend and a turn back stay.
    QVector<QPointF> run;
    for (int i = 0; i <= 100; ++i)
        run.append(QPointF(i, 2.0 * i));
    EXPECT_EQ(ui::simplifyPolyline(run), (QVector<QPointF>{run.front(), run.back()}));
    // A noisy walk: fewer points, every one of them within half a pixel of what is drawn.
    QVector<QPointF> walk;
    // Steps of 0.05 pixel put 20 points in each pixel column over 250 pixels, with a wobble of 0.3
    // pixel on top. A good simplification drops most of them.
    for (int i = 0; i < 5000; ++i)
        walk.append(QPointF(0.05 * i, 40 + 20 * std::sin(0.002 * i) + 0.3 * std::sin(1.7 * i)));
    const QVector<QPointF> kept = ui::simplifyPolyline(walk);
    EXPECT_LT(kept.size(), walk.size() / 4);
    // Distance from p to the segment a-b. The foot point is held between the ends by the clamp,
    // and a segment of length 0 counts as the point a, which avoids a division by zero.
    auto distance = [](QPointF p, QPointF a, QPointF b) {
        const QPointF d = b - a, v = p - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(v, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF e = v - t * d;
        return std::sqrt(QPointF::dotProduct(e, e));
    };
    // For each original point the nearest drawn segment is sought, and the largest of these
    // distances must stay within the limit. An average would hide a single lost peak.
    double worst = 0;
    for (const QPointF& q : walk) {
        double best = 1e9;
        for (qsizetype j = 0; j + 1 < kept.size(); ++j)
            best = std::min(best, distance(q, kept[j], kept[j + 1]));
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, 0.5 + 1.5);  // half a pixel, plus the pixel a same-pixel point may lie in
    // All four points lie on one line, but the path turns back at 100. Dropping that point too
    // would draw only 0 to 60 and lose the stretch beyond it.
    QVector<QPointF> back{{0, 0}, {50, 0}, {100, 0}, {60, 0}};
    EXPECT_EQ(ui::simplifyPolyline(back), (QVector<QPointF>{{0, 0}, {100, 0}, {60, 0}}));
}

// A long trajectory (more segments than the view's edges have pixels) is drawn
// from a pixel mask: the same picture as every segment stroked.
TEST(PlotGraph, LongTrajectoryMaskMatchesEverySegmentStroked)
{
    QCustomPlot plot;
    plot.resize(600, 400);
    ui::PlotPageView::applyDrawingSettings(&plot);
    // The curve enters itself in the plot, which owns and deletes it, so there is no delete here.
    auto* curve = new ui::TrajectoryCurve(plot.xAxis, plot.yAxis);
    QVector<QCPCurveData> data;
    for (int i = 0; i < 40000; ++i) {
        // The angle reaches 28 radians, about four and a half turns of an ellipse whose radius
        // varies, so the path crosses and covers itself many times.
        const double a = 0.0007 * i;
        const double r = 30 + 8 * std::sin(0.013 * i) + 0.2 * std::sin(2.1 * i);
        data.append(QCPCurveData(i, r * std::cos(a), 0.6 * r * std::sin(a)));
    }
    // `true` says that the data is already sorted by its parameter. It is, since the parameter is
    // i.
    curve->data()->set(data, true);
    curve->setPen(QPen(QColor(0xFF, 0x00, 0x00), 2));
    plot.rescaleAxes();
    // Both pictures come from the same curve, size and scale, so their pixels can be compared one
    // by one. Only the decimation differs.
    auto render = [&](bool decimated) {
        curve->setDecimated(decimated);
        return plot.toPixmap(600, 400, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage fast = render(true);
    const QImage every = render(false);
    const QRgb ink = qRgb(0xFF, 0x00, 0x00);
    // Whether `image` has curve colour within one pixel of (x, y).
    auto near = [&](const QImage& image, int x, int y) {
        for (int v = std::max(0, y - 1); v <= std::min(image.height() - 1, y + 1); ++v)
            for (int u = std::max(0, x - 1); u <= std::min(image.width() - 1, x + 1); ++u)
                if (image.pixel(u, v) == ink)
                    return true;
        return false;
    };
    int red = 0, differ = 0, far = 0;
    for (int y = 0; y < fast.height(); ++y)
        for (int x = 0; x < fast.width(); ++x) {
            const bool f = fast.pixel(x, y) == ink, e = every.pixel(x, y) == ink;
            red += e;
            // A pixel inked in one picture only is tolerated if the other has ink next to it.
            // `far` counts those without such a neighbour, and the search is made in whichever
            // picture lacks the pixel.
            if (f != e) {
                ++differ;
                far += f ? !near(every, x, y) : !near(fast, x, y);
            }
        }
    EXPECT_GT(red, 5000);         // the curve covers a good part of the picture
    EXPECT_LT(differ, red / 5);   // the two differ only at the curve's edges,
    EXPECT_EQ(far, 0);            // and there by one pixel at most
}

// On a screen of two device pixels per pixel, a line of width 2 is 4 device
// pixels wide without gaps, drawn as passes and as a mask as with the wide pen.
TEST(PlotGraph, ThickLinesOnAHighDensityScreen)
{
    QPolygonF wave;
    for (int i = 0; i <= 2300; ++i)
        wave << QPointF(10 + 0.06 * i, 50 + 30 * std::sin(0.01 * i));
    // After the wave ends at x = 148 the line goes on to a level stretch from 160 to 195, where
    // its thickness can be measured straight down a column.
    wave << QPointF(160, 20) << QPointF(195, 20);  // ends flat
    // Draws the same line in one of three ways: 0 with the wide pen as reference, 1 in thin
    // passes, 2 from a mask. The last two report whether they could do it, and the test demands
    // that they did.
    auto draw = [&](int how) {
        QPixmap pm(400, 200);
        // 400 x 200 device pixels at a ratio of 2 are 200 x 100 in drawing coordinates, hence the
        // rectangle given to the mask. The ratio has to be set before the painter is opened on the
        // pixmap.
        pm.setDevicePixelRatio(2.0);
        pm.fill(Qt::white);
        QCPPainter painter(&pm);
        painter.setAntialiasing(false);
        painter.setPen(QPen(QColor(0xFF, 0, 0), 2));
        bool fast = true;
        if (how == 0)
            painter.drawPolyline(wave);  // the wide pen
        else if (how == 1)
            fast = ui::drawThickPolylineFast(&painter, [&] { painter.drawPolyline(wave); });
        else
            fast = ui::drawPolylineMask(&painter, QVector<QPointF>(wave.begin(), wave.end()), QRect(0, 0, 200, 100));
        painter.end();
        EXPECT_TRUE(fast) << how;
        return pm.toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage pen = draw(0), passes = draw(1), mask = draw(2);
    const QRgb ink = qRgb(0xFF, 0, 0);
    // A column through the flat end: one run of red pixels, 4 long.
    for (const QImage* image : {&pen, &passes, &mask}) {
        std::string column;
        // Drawing position 180 is device column 360, within the level stretch and clear of the
        // wave.
        for (int y = 0; y < image->height(); ++y)
            column += image->pixel(2 * 180, y) == ink ? 'x' : '.';
        EXPECT_EQ(column.find_first_of('x'), column.find("xxxx")) << column;
        // Needed beside the check above: in a column without ink both searches return npos and
        // agree. Together they mean exactly one run of four.
        EXPECT_EQ(std::count(column.begin(), column.end(), 'x'), 4) << column;
    }
    auto near = [&](const QImage& image, int x, int y) {
        for (int v = std::max(0, y - 1); v <= std::min(image.height() - 1, y + 1); ++v)
            for (int u = std::max(0, x - 1); u <= std::min(image.width() - 1, x + 1); ++u)
                if (image.pixel(u, v) == ink)
                    return true;
        return false;
    };
    // The passes as the wide pen, the mask as the passes, within one device pixel.
    for (const auto& [one, other] : {std::pair{&pen, &passes}, std::pair{&passes, &mask}}) {
        int far = 0;
        for (int y = 0; y < one->height(); ++y)
            for (int x = 0; x < one->width(); ++x) {
                const bool a = one->pixel(x, y) == ink, b = other->pixel(x, y) == ink;
                // Counts ink that has no counterpart within one device pixel in the other picture,
                // looking in the one that lacks it.
                far += a != b && !(a ? near(*other, x, y) : near(*one, x, y));
            }
        EXPECT_EQ(far, 0) << (other == &mask ? "mask" : "passes");
    }
}

// ---------------------------------------------------------------- Export page

TEST(ExportScreen, ZeroingNeedsTenMillisecondsAndHundredSamples)
{
    // The limits themselves count as enough: -10.0 ms with 100 samples is open, while -9.9 ms or
    // 99 samples each close the ring.
    struct {
        float start;
        int rows;
        bool open;
    } cases[] = {{-10.0f, 100, true}, {-9.9f, 400, false}, {-10.0f, 99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " ms, " << c.rows << " samples");
        Pages p;
        // Relative is made the default before loading. In the closed cases the ring must therefore
        // drop to absolute instead of showing a default that the data cannot support.
        p.config.defaultRelativeAbsolute = 1;
        p.load(makeSet(Polar, c.rows, 0, c.start));
        EXPECT_EQ(p.w.isDimmed(Ctl::ExportAbsRel), !c.open);
        EXPECT_EQ(p.w.isShown(Ctl::NotEnoughPreT0), !c.open);
        EXPECT_FALSE(p.w.isShown(Ctl::DataAlreadyRel));
        EXPECT_FALSE(p.w.isShown(Ctl::AlreadyFiltered));
        EXPECT_EQ(p.w.ring(Ctl::ExportAbsRel)->label(),
                  c.open ? "Relative to Pre-T0 Average" : "Absolute (no zeroing)");
        EXPECT_FALSE(p.w.isDimmed(Ctl::ExportFilter));
    }
}

TEST(ExportScreen, RelativeClassCFileLocksBothRings)
{
    Pages p;
    p.load(makeSet(WorldSid, 300, 61), 2, 180, 1);
    EXPECT_TRUE(p.w.isShown(Ctl::DataAlreadyRel));
    EXPECT_TRUE(p.w.isShown(Ctl::AlreadyFiltered));
    EXPECT_FALSE(p.w.isShown(Ctl::NotEnoughPreT0));
    // The rings show what was done to the data in the file, although the defaults in the
    // configuration are absolute and unfiltered, and they cannot be changed.
    EXPECT_EQ(p.w.ring(Ctl::ExportAbsRel)->label(), "Relative to Pre-T0 Average");
    EXPECT_EQ(p.w.ring(Ctl::ExportFilter)->label(), "(C) Class 180");
    EXPECT_TRUE(p.w.isDimmed(Ctl::ExportAbsRel));
    EXPECT_TRUE(p.w.isDimmed(Ctl::ExportFilter));
    EXPECT_EQ(p.w.label(Ctl::AlreadyFiltered), "Data is already filtered");
    EXPECT_EQ(p.w.label(Ctl::DataAlreadyRel), "Data is Already Zeroed");
}

TEST(ExportScreen, IsoPictureFollowsTheFormatRing)
{
    Pages p;
    p.config.defaultExportFormat = 2;
    ui::SetupExportScreen(p.gui);  // nothing loaded: indicators hidden, picture by format
    EXPECT_TRUE(p.w.isShown(Ctl::ISOpic));
    EXPECT_FALSE(p.w.isShown(Ctl::NotEnoughPreT0));
    ASSERT_NE(p.w.text(Ctl::ISOpic)->pixmap().width(), 0);
    struct {
        int index;
        bool shown;
    } steps[] = {{0, false}, {2, true}, {1, false}};
    for (const auto& s : steps) {
        // The index is set first and committed() is emitted after it, as the handler reads the
        // ring when the signal arrives. The last step leaves index 1, whose text is checked after
        // the loop.
        p.w.ring(Ctl::ExportFormat)->setIndex(s.index);
        emit p.w.ring(Ctl::ExportFormat)->committed();
        EXPECT_EQ(p.w.isShown(Ctl::ISOpic), s.shown) << s.index;
    }
    EXPECT_EQ(p.w.ring(Ctl::ExportFormat)->label(), "Diadem - *.DAT, *.R32");
}

TEST(ExportButton, SuccessAndFailurePopups)
{
    Pages p;
    p.load(makeSet(Hybrid50th, 300));
    p.w.ring(Ctl::ExportFormat)->setIndex(0);
    p.op.expectFile(p.dir.file("OUT.CSV"));
    p.op.expectMessage("Export Status");
    p.w.button(Ctl::BtnExport)->click();
    ASSERT_EQ(p.op.messages().size(), 1u);
    EXPECT_EQ(p.op.messages()[0].text, "Export Successful");
    EXPECT_TRUE(std::filesystem::exists(p.dir.file("OUT.CSV")));

    // An empty answer stands for an operator who leaves the file dialog without a name. The page
    // treats it like any other failure and reports it.
    p.op.expectFile(std::nullopt);
    p.op.expectMessage("ERROR");
    p.w.button(Ctl::BtnExport)->click();
    ASSERT_EQ(p.op.messages().size(), 2u);
    EXPECT_EQ(p.op.messages()[1].text, "Export Failed");

    // An ISO folder that exists already is refused by the writer.
    p.w.ring(Ctl::ExportFormat)->setIndex(2);
    std::filesystem::create_directories(p.dir.file("TWICE"));
    // No popup is announced for this export, so the operator must accept whatever comes. Only the
    // last message is checked.
    p.op.allowMessages = true;
    p.op.expectFile(p.dir.file("TWICE.MME"));
    p.w.button(Ctl::BtnExport)->click();
    EXPECT_EQ(p.op.messages().back().title, "ERROR");
    EXPECT_EQ(p.op.messages().back().text, "Export Failed");
}

TEST(ExportButton, LargestRecordKeepsTheProgressDialogPainted)
{
    Pages p;
    p.w.show();
    DataSet big = makeSet(Hybrid50th, 600000);
    // Put into the window directly, since writing and reading a file of this size first would only
    // cost time. The status text and SetupExportScreen() must then be done by hand, as load() has
    // not run.
    p.record = std::move(big);
    p.w.string(Ctl::StrStatus)->setText("Downloaded Torvan Data in Memory");
    ui::SetupExportScreen(p.gui);
    p.w.ring(Ctl::ExportFormat)->setIndex(0);
    // A filter is selected so that the export includes the filtering of every channel and not just
    // the writing.
    p.w.ring(Ctl::ExportFilter)->selectValue(60);
    p.op.expectFile(p.dir.file("BIG.CSV"));
    p.op.expectMessage("Export Status");
    int turns = 0;
    bool alwaysVisible = true;
    // The callback runs at each turn of the progress dialog. `alwaysVisible` never goes back to
    // true, so a single turn with a hidden dialog fails the test.
    ui::CB_BtnExport(p.gui, [&](QProgressDialog& d) {
        ++turns;
        alwaysVisible = alwaysVisible && d.isVisible();
        EXPECT_EQ(d.windowTitle(), "Exporting Data");
    });
    EXPECT_GT(turns, 5);
    EXPECT_TRUE(alwaysVisible);
    ASSERT_EQ(p.op.messages().size(), 1u);
    EXPECT_EQ(p.op.messages()[0].text, "Export Successful");
    // 600000 rows of 27 columns with at least four characters each come to 64.8 million bytes. A
    // file cut short would stay below that.
    EXPECT_GT(std::filesystem::file_size(p.dir.file("BIG.CSV")), 600000u * 27u * 4u);
}


// ---------------------------------------------------------------- pictures and gestures for a report

void wheel(QWidget* target, QPoint pos, int delta)
{
    // `delta` is the vertical turn in eighths of a degree, so 120 is one notch of a common mouse
    // wheel. The pixel delta is left empty, as such a wheel does not give one.
    QWheelEvent e(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

bool dark(QRgb c) { return qGray(c) < 110; }

// The top of the unbroken dark line that runs up column x from row `bottom`.
int lineTop(const QImage& image, int x, int bottom)
{
    int y = bottom;
    // The pixel at `bottom` itself is not tested; if the one above it is light, the result is
    // `bottom`. The test for y > 0 ends the climb at the top row of the image.
    while (y > 0 && dark(image.pixel(x, y - 1)))
        --y;
    return y;
}

int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // Clipped to the image, so an area partly outside is counted as far as it exists, and an empty
    // one gives 0. The corners of a QRect are inclusive, hence the <= in the loops.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += dark(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(PlotReport, SavedPicturesCarryTheTestTheLegendHeaderTheAxesAndTheUnit)
{
    Pages p;
    p.w.resize(1320, 760);
    p.w.show();
    DataSet set = makeSet(Hybrid50th, 2000);
    set.serialNumber = "4711";
    set.testComment = "sled 17";
    p.load(set);
    p.w.setActivePage(ui::tabs::Plot);
    QApplication::processEvents();
    QCustomPlot* plot = p.plot();
    plot->replot();
    ui::PlotPageView* view = p.plotPage.view();

    // What the picture says about the test, and the values' unit.
    const ui::PictureText text = view->pictureText();
    for (const std::string& part : {p.record.typeName(), std::string("4711"), std::string("sled 17"), p.record.testDate,
                                    std::string("SET.CSV")})
        EXPECT_TRUE(text.title.contains(QString::fromStdString(part))) << part << " in " << text.title.toStdString();
    EXPECT_EQ(text.unit, "Values in mm");
    EXPECT_EQ(text.header, p.w.graph(Ctl::DATAPLOT)->caption());

    // Taken before anything is saved, as the reference without title or header.
    const QImage plain = plot->toPixmap().toImage();
    const QString png = QString::fromStdString(p.dir.file("report.png"));
    ASSERT_TRUE(view->savePicture(png));
    const QImage saved(png);
    // The saved picture has the size of the widget, so the title lines take their room from the
    // plot and rows in both images can be compared directly.
    ASSERT_EQ(saved.size(), plot->size());
    // The title lines take a row above the plot: the vertical axis starts lower,
    // and the band above it has text across it.
    const QRect area = plot->axisRect()->rect();
    const int axisTopPlain = lineTop(plain, area.left(), area.bottom());
    const int axisTopSaved = lineTop(saved, area.left(), area.bottom());
    ASSERT_LT(axisTopPlain, area.top() + 3) << "the vertical axis line, drawn whole";
    // Two text lines at the plot's font height, less 4 pixels of tolerance for margins that
    // differ.
    EXPECT_GE(axisTopSaved, axisTopPlain + 2 * QFontMetrics(plot->font()).height() - 4) << "two lines above the plot";
    EXPECT_GT(darkPixels(saved, QRect(area.left() + 40, 0, 300, axisTopSaved - 2)), 100);
    EXPECT_EQ(darkPixels(plain, QRect(area.left() + 40, 0, 300, axisTopPlain - 2)), 0);
    // The axis names are in the picture: the plot draws them itself.
    EXPECT_EQ(plot->xAxis->label(), "Time (ms)");
    // The legend's header stands above the legend, "Min" over the minimum column.
    const QRect legend = plot->legend->outerRect();
    // Goes down the middle of the legend to the first row that is no longer light, which is taken
    // as the legend's upper edge in the saved picture.
    int legendTop = -1;
    for (int y = 0; y < saved.height() && legendTop < 0; ++y)
        if (qGray(saved.pixel(legend.center().x(), y)) < 200)
            legendTop = y;
    ASSERT_GT(legendTop, legend.top()) << "the legend moved down for its header";
    const auto headings = ui::legendHeadings(plot->legend, text.header);
    ASSERT_EQ(headings.size(), 3u);
    // The x of a heading is its right end, so the search box reaches 24 pixels to the left of it
    // and only slightly past it.
    const int minRight = static_cast<int>(headings[2].x);
    EXPECT_GT(darkPixels(saved, QRect(minRight - 24, legendTop - 18, 26, 16)), 10) << "\"Min\" above the legend";

    const QString pdf = QString::fromStdString(p.dir.file("report.pdf"));
    ASSERT_TRUE(view->savePicture(pdf));
    EXPECT_GT(std::filesystem::file_size(p.dir.file("report.pdf")), 1000u);
    // The plot itself is as it was before the pictures.
    EXPECT_EQ(plot->plotLayout()->rowCount(), 1);

    // Ambient light is in sensor counts.
    p.choose(3);
    EXPECT_EQ(view->pictureText().unit, "Values in counts");
}

TEST(PlotReport, TheMinAndMaxHeadingsStandOverTheirColumns)
{
    ShownPages p;
    p.choose(0);
    QCustomPlot* plot = p.plot();
    plot->replot();
    const QCPLegend* legend = plot->legend;
    auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(0));
    ASSERT_NE(item, nullptr);
    // Where the entry's numbers end, as the legend draws its text.
    const QFontMetricsF metrics(item->font());
    const double textLeft = item->rect().left() + legend->iconSize().width() + legend->iconTextPadding();
    const QString entry = item->plottable()->name();
    // The first 21 characters are the name (13) and the maximum (8), and the first 29 add the
    // minimum. Their widths give the pixel where each column of numbers ends.
    const double maxEnd = textLeft + metrics.horizontalAdvance(entry.left(21));
    const double minEnd = textLeft + metrics.horizontalAdvance(entry.left(29));
    ui::Graph* graph = p.w.graph(Ctl::DATAPLOT);
    const auto headings = ui::legendHeadings(legend, graph->caption());
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings[1].text, "Max");
    EXPECT_EQ(headings[2].text, "Min");
    EXPECT_NEAR(headings[1].x, maxEnd, 1.0);
    EXPECT_NEAR(headings[2].x, minEnd, 1.0);

    // And the header on the page is painted so: its last ink ends over the minimum column.
    QLabel* label = graph->captionLabel();
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "Channel                 Max          Min") << "the label keeps its text";
    const QImage header = label->grab().toImage();
    // Columns are visited from left to right, so the last one with a dark pixel in it remains.
    // That is where the word "Min" ends.
    int lastInk = -1;
    for (int x = 0; x < header.width(); ++x)
        for (int y = 0; y < header.height(); ++y)
            if (dark(header.pixel(x, y)))
                lastInk = x;
    // Legend positions count from the left edge of the plot and those in the grabbed image from
    // the label's, so the distance between the two has to be added.
    const double shift = plot->geometry().left() - label->geometry().left();
    EXPECT_NEAR(lastInk, shift + minEnd, 3.0);
}

TEST(PlotReport, WheelZoomsAboutThePointerAndAPlainDragPans)
{
    ShownPages p;
    QCustomPlot* plot = p.plot();
    const QRect area = plot->axisRect()->rect();
    const QPoint at = area.topLeft() + QPoint(area.width() / 3, area.height() / 4);
    const double underX = plot->xAxis->pixelToCoord(at.x());
    const double underY = plot->yAxis->pixelToCoord(at.y());
    const QCPRange x0 = plot->xAxis->range();
    wheel(plot, at, 120);
    // One notch forward leaves 0.85 of the span and one notch back divides by the same factor, so
    // the two together restore the range.
    EXPECT_NEAR(plot->xAxis->range().size(), 0.85 * x0.size(), x0.size() * 1e-6);
    EXPECT_NEAR(plot->xAxis->pixelToCoord(at.x()), underX, x0.size() / 500) << "the point under the pointer stays";
    EXPECT_NEAR(plot->yAxis->pixelToCoord(at.y()), underY, plot->yAxis->range().size() / 500);
    wheel(plot, at, -120);
    EXPECT_NEAR(plot->xAxis->range().size(), x0.size(), x0.size() * 1e-6);
    // Turns that follow each other are joined into one entry. Otherwise a longer zoom by wheel
    // would soon use up the 25 operations kept.
    EXPECT_EQ(p.view()->historySize(), 1) << "one turn of the wheel, one operation to undo";

    const QCPRange before = plot->xAxis->range();
    send(plot, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::NoModifier);
    send(plot, QEvent::MouseMove, at + QPoint(120, 0), Qt::LeftButton, Qt::NoModifier);
    send(plot, QEvent::MouseButtonRelease, at + QPoint(120, 0), Qt::LeftButton, Qt::NoModifier);
    EXPECT_NEAR(plot->xAxis->range().size(), before.size(), before.size() * 1e-9);
    EXPECT_LT(plot->xAxis->range().lower, before.lower) << "dragged right: earlier times come into view";
    EXPECT_TRUE(p.view()->undo());
    EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, before.lower);
}

TEST(PlotReport, ALegendClickHidesOrShowsItsTraceAndTheReadoutNamesTheNearestTrace)
{
    ShownPages p;
    p.choose(0);
    QCustomPlot* plot = p.plot();
    plot->replot();
    const QPoint entry = plot->legend->item(1)->rect().center();
    send(plot, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::NoModifier);
    // Press and release at the same spot make a click. The second pair further down must bring the
    // trace back.
    send(plot, QEvent::MouseButtonRelease, entry, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(plot->plottable(1)->visible());
    EXPECT_TRUE(plot->plottable(0)->visible());
    auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(1));
    EXPECT_NE(item->textColor(), QColor(Qt::black)) << "greyed while hidden";
    send(plot, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::NoModifier);
    send(plot, QEvent::MouseButtonRelease, entry, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(plot->plottable(1)->visible());

    // The pointer on trace 2 at sample 700: the readout gives that trace and its value.
    plot->replot();
    const std::vector<double> keys = p.trace(2, true), values = p.trace(2);
    // Rounding to whole pixels moves the pointer slightly off the sample, so the readout need not
    // equal values[700]. The expected value is worked out for the pixel's own time below.
    const QPoint on(qRound(plot->xAxis->coordToPixel(keys[700])), qRound(plot->yAxis->coordToPixel(values[700])));
    send(plot, QEvent::MouseMove, on, Qt::NoButton, Qt::NoModifier);
    const QString readout = p.view()->readout();
    const QString name = plot->plottable(2)->name().left(13).trimmed();
    EXPECT_TRUE(readout.startsWith("Time (ms): ")) << readout.toStdString();
    EXPECT_TRUE(readout.endsWith(name)) << readout.toStdString();
    const double t = plot->xAxis->pixelToCoord(on.x());
    // The first sample at or after the pointer's time, so a - 1 and a enclose it and the value is
    // interpolated between them. This needs ascending times and a pointer beyond the first sample.
    const auto a = std::lower_bound(keys.begin(), keys.end(), t) - keys.begin();
    const double v = values[static_cast<std::size_t>(a - 1)] +
                     (t - keys[static_cast<std::size_t>(a - 1)]) / (keys[static_cast<std::size_t>(a)] - keys[static_cast<std::size_t>(a - 1)]) *
                         (values[static_cast<std::size_t>(a)] - values[static_cast<std::size_t>(a - 1)]);
    EXPECT_TRUE(readout.contains("Value: " + QString::number(v, 'f', 2))) << readout.toStdString() << " " << v;
}

TEST(PlotReport, AnotherFilterClassOrZeroingKeepsTheZoomAndTheLooks)
{
    ShownPages p;
    p.choose(0);
    QCustomPlot* plot = p.plot();
    plot->replot();
    const QRect area = plot->axisRect()->rect();
    p.view()->zoomTo(QRect(area.topLeft() + QPoint(area.width() / 4, area.height() / 4), area.size() / 2));
    const QCPRange zx = plot->xAxis->range(), zy = plot->yAxis->range();
    ui::PlotPageView::setTraceColor(plot->plottable(1), QColor(0x12, 0x34, 0x56));
    ui::PlotPageView::setTraceThickness(plot->plottable(1), 4);
    p.view()->setTraceShown(plot->plottable(2), false);
    // Kept to show afterwards that the trace was really drawn anew. If nothing had been redrawn,
    // range and looks would be unchanged for the wrong reason.
    const std::vector<double> unfiltered = p.trace(1);

    ASSERT_TRUE(p.w.ring(Ctl::PLOTFILTER)->selectValue(60));
    // Goes through the signal, as when the operator changes the ring, and not through choose().
    emit p.w.ring(Ctl::PLOTFILTER)->committed();
    EXPECT_NE(p.trace(1), unfiltered) << "drawn again, filtered";
    EXPECT_EQ(plot->xAxis->range(), zx);
    EXPECT_EQ(plot->yAxis->range(), zy);
    EXPECT_EQ(plot->plottable(1)->pen().color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(plot->plottable(1)->pen().width(), 4);
    EXPECT_FALSE(plot->plottable(2)->visible());
    EXPECT_TRUE(p.view()->undo()) << "the zoom can still be undone";

    p.w.switchCtl(Ctl::REL_ABS_SWITCH)->setOn(true);
    // Zoomed again because the undo above took the first zoom away. With the full range showing, a
    // redraw that rescaled the axes could go unnoticed.
    p.view()->zoomTo(QRect(area.topLeft() + QPoint(area.width() / 4, area.height() / 4), area.size() / 2));
    const QCPRange zx2 = plot->xAxis->range();
    emit p.w.switchCtl(Ctl::REL_ABS_SWITCH)->committed();
    EXPECT_EQ(plot->xAxis->range(), zx2);
    EXPECT_EQ(plot->plottable(1)->pen().color(), QColor(0x12, 0x34, 0x56));

    // Another choice is a new plot: scaled to its traces, in the plot's own colours.
    ASSERT_TRUE(p.w.ring(Ctl::PLOTDATA)->selectValue(1));
    emit p.w.ring(Ctl::PLOTDATA)->committed();
    // A new choice drops what the filter and the zeroing switch had kept: the zoom, the colour set
    // by hand and the hidden state of trace 2.
    EXPECT_NE(plot->xAxis->range(), zx2);
    EXPECT_EQ(ui::toRgb(plot->plottable(1)->pen().color()), ui::traceColor(1));
    EXPECT_TRUE(plot->plottable(2)->visible());
}

}  // namespace
