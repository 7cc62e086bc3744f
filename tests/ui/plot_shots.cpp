// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-plot-shots OUTDIR: pictures of the Plot page (a time plot and a rib
// trajectory, over the test summary) and of the Export page with the ISO picture,
// from a WorldSID data set written by our ISO MME writer and read back (for the
// documentation).

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QDir>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "processing/DerivedChannels.h"
#include "ui/ExportPage.h"
#include "ui/MainWindow.h"
#include "ui/PlotPage.h"
#include "ui/Style.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;

namespace {

// Makes a synthetic rib impact, sends it through the ISO MME writer and reader into `record`, and
// grabs the window after each plot. The pages are built on one GuiContext, so `record` has to be
// filled before PlotData is called. A second, far larger set then replaces `record` and is
// exported as CSV, with a callback that pictures the progress dialog. The operator stands in for a
// person throughout: messages go to stderr, confirmations and prompts are declined, and a file is
// chosen only when `nextFile` names one.
class PrintingOperator : public Operator {
public:
    void message(std::string_view title, std::string_view text) override
    {
        // A string_view need not end in a null, so each text is printed with its length as the
        // precision.
        std::fprintf(stderr, "popup %.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
    }
    bool confirm(std::string_view, std::string_view) override { return false; }
    int twoButtons(std::string_view, std::string_view, std::string_view, std::string_view, int d) override { return d; }
    std::optional<std::string> prompt(std::string_view, std::string_view, std::size_t) override { return std::nullopt; }
    std::optional<std::string> selectFile(const FileDialogRequest&) override
    {
        // An empty name counts as a cancelled dialog; main sets the name just before the export.
        return nextFile.empty() ? std::nullopt : std::optional<std::string>(nextFile);
    }
    std::string nextFile;
    void progressOpen(std::string_view, std::string_view) override {}
    void progressUpdate(int) override {}
    void progressClose() override {}
    void statusText(std::string_view, Rgb) override {}
    void processEvents() override {}
    void wait(int) override {}
};

// A side impact on a WorldSID: each rib is pushed in by up to 45 mm between 5
// and 45 ms after the trigger and springs back.
DataSet sideImpact()
{
    DataSet r;
    r.applyTypeGeometry(WorldSid);
    const int rows = 1500;
    // Column 0 is time, columns 1 to 54 are X, Y, Z of 18 LEDs, and columns 55 to 60 are the six
    // ambient channels.
    r.setShape(rows, 61);
    r.startTimeMs = -20.0f;
    const char* ribs[] = {"SHRI", "THRI", "THRI", "THRI", "ABRI", "ABRI"};
    const char* fine1[] = {"00", "01", "02", "03", "01", "02"};
    const char* fine2[] = {"RE", "MI", "FR"};
    // Codes have no entry for time, so the code of column c is at index c - 1. For led 4 and a 1,
    // rib 1 and its middle LED give "D0THRI01MIWSDSY0" at index 13, which belongs to column 14.
    for (int led = 0; led < 18; ++led)
        for (int a = 0; a < 3; ++a)
            r.isoCodes[static_cast<std::size_t>(3 * led + a)] = std::string("D0") + ribs[led / 3] + fine1[led / 3] +
                                                                fine2[led % 3] + "WSDS" + "XYZ"[a] + "0";
    const char* amb[] = {"SENSTORE99PO00", "SENSBORE99PO00", "SENSMIRE99PO00",
                         "SENSTOBL99PO00", "SENSBOBL99PO00", "SENSMIBL99PO00"};
    for (int a = 0; a < 6; ++a)
        r.isoCodes[static_cast<std::size_t>(54 + a)] = std::string("D0") + amb[a];
    for (int i = 0; i < rows; ++i) {
        // Time zero is row 200, and the last row, 1499, is at 129.9 ms.
        const double t = -20.0 + i * 0.1;
        r.at(i, 0) = static_cast<float>(t);
        for (int led = 0; led < 18; ++led) {
            const int rib = led / 3, pos = led % 3;
            // Each rib starts 1.5 ms after the one before and each LED along it 1 ms later, so
            // starts run from 5.0 ms to 14.5 ms.
            const double start = 5.0 + 1.5 * rib + 1.0 * pos;
            // The middle ribs and the middle LED go deepest: rib 2 at position 1 gets 45 - 2 - 0 =
            // 43 mm, rib 0 at position 0 gets 45 - 10 - 6 = 29 mm.
            const double peak = 45.0 - 4.0 * std::abs(rib - 2.5) - 6.0 * std::abs(pos - 1);
            const double u = (t - start) / 40.0;
            // The squared sine leaves and returns to zero without a jump, and the last factor
            // weakens the later half. Halfway, at u = 0.5, the pulse is 0.85, so a peak of 43 mm
            // moves Y by about 36.6 mm. Outside the 40 ms window it is zero.
            const double pulse = u > 0 && u < 1 ? std::pow(std::sin(M_PI * u), 2) * (1 - 0.3 * u) : 0.0;
            // A fixed function of row and LED, not a random number, so each run gives the same
            // data; it stays within 0.13 mm.
            const double noise = 0.08 * std::sin(1.7 * i + led) + 0.05 * std::sin(5.3 * i * (led + 1));
            const double x0 = -55.0 + 55.0 * pos;
            const double y0 = -102.0 + 2.0 * rib;
            const double z0 = -60.0 + 18.0 * rib + 9.0 * (pos - 1);
            // The factor (pos - 1) keeps the middle LED's X in place, noise aside, while the outer
            // two move apart.
            r.at(i, 3 * led + 1) = static_cast<float>(x0 + 0.35 * peak * pulse * (pos - 1) + noise);
            r.at(i, 3 * led + 2) = static_cast<float>(y0 + peak * pulse + noise);
            r.at(i, 3 * led + 3) = static_cast<float>(z0 - 0.2 * peak * pulse + noise);
        }
        for (int a = 0; a < 6; ++a)
            r.at(i, 55 + a) = static_cast<float>(1400 + 60 * a + 3 * std::sin(0.05 * i + a));
    }
    // The offset of each channel is its mean over rows 0 to 99, -20 to -10.1 ms. That lies before
    // the earliest start at 5 ms, so it holds the rest position alone. Time, column 0, gets none.
    for (int c = 1; c < 61; ++c) {
        double sum = 0;
        for (int i = 0; i < 100; ++i)
            sum += r.at(i, c);
        r.channelOffsets[static_cast<std::size_t>(c)] = static_cast<float>(sum / 100);
    }
    r.serialNumber = "0143";
    r.calDate = "2026-11-02";
    r.directionLabel = "Left Side";
    r.testComment = "WS50 side impact 6.7 m/s";
    r.testDate = "12-31-2026";
    r.filterCode = '0';
    r.rawFileSaved = 1;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this must come first; a value
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyStyle(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    AppState state;
    Config config;
    config.defaultExportFormat = 2;
    DataSet record;
    DeviceInfo info;
    PrintingOperator op;
    ui::MainWindow window;
    ui::GuiContext gui{window, state, config, record, info, op, {}};
    ui::PlotPage plotPage(gui);
    plotPage.wire();
    ui::ExportPage exportPage(gui);
    exportPage.wire();
    window.resize(1320, 760);
    window.show();

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "torvan-plot-shots";
    std::error_code ec;
    // Clears what an earlier run left under this fixed name. A missing folder is no error here,
    // whereas a failure to create the new one throws.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    DataSet set = sideImpact();
    // The IR-TRACC style and length-change channels, as a download adds them: the summary is of those.
    WorldSidDerivedChannels(set, false, gui.workspace);
    // The data set is read from a subfolder named after the file's stem, not from the path handed
    // to the writer. The read is tried only if the write returned 0.
    if (FileSaveTo(op, config, set, ExportChoice{2, 0, 0}, (folder / "WS143.MME").string(), localTimeNow()) != 0 ||
        ReadDataFile(record, (folder / "WS143" / "WS143.MME").string(), config, op, ui::windowFileReadHooks(gui)) != 0) {
        std::fprintf(stderr, "the data set could not be written and read back\n");
        return 1;
    }

    auto shot = [&](const char* name) {
        // Lets pending layout and paint events run, so the picture shows the page as just set.
        QApplication::processEvents();
        window.grab().save(out + "/" + name);
        std::printf("%s/%s\n", qPrintable(out), name);
    };
    window.setActivePage(ui::tabs::Plot);
    window.ring(Ctl::PLOTDATA)->selectValue(6);  // ribs 1-3 Y
    window.ring(Ctl::PLOTFILTER)->selectValue(180);
    ui::PlotData(gui);
    shot("plot-time.png");
    window.ring(Ctl::PLOTDATA)->selectValue(29);  // Thorax 1 XY
    ui::PlotData(gui);
    shot("plot-trajectory.png");
    window.ring(Ctl::PLOTDATA)->selectValue(35);  // Thorax 1 YZ
    ui::PlotData(gui);
    shot("plot-trajectory-yz.png");
    window.setActivePage(ui::tabs::Export);
    shot("export-iso.png");

    // The export of the largest record: the progress dialog while the file is written.
    DataSet big;
    big.applyTypeGeometry(Hybrid50th);
    big.setShape(600000, 27);
    big.startTimeMs = -20.0f;
    // The first 12 codes are the left side, the next 12 the right, and the last two the sensors.
    // For k = 15, (15 / 2) % 6 = 1 gives '2', so the code is "D0RIBS02RIH3DSY0".
    for (int k = 0; k < 26; ++k)
        big.isoCodes[static_cast<std::size_t>(k)] = k < 24 ? std::string("D0RIBS0") + char('1' + (k / 2) % 6) +
                                                                 (k < 12 ? "LE" : "RI") + "H3DS" + "XY"[k % 2] + "0"
                                                           : std::string(k == 24 ? "D0SENSLE9999PO00" : "D0SENSRI9999PO00");
    for (int i = 0; i < 600000; ++i) {
        big.at(i, 0) = static_cast<float>(-20.0 + i * 0.1);
        for (int c = 1; c < 27; ++c)
            big.at(i, c) = static_cast<float>(40 + c + 5 * std::sin(0.001 * i + c));
    }
    big.filterCode = '0';
    big.rawFileSaved = 1;
    // Moved rather than copied, as the set holds 600000 x 27 = 16.2 million values; `big` must not
    // be read after this.
    record = std::move(big);
    window.string(Ctl::StrStatus)->setText("Downloaded Torvan Data in Memory");
    ui::SetupExportScreen(gui);
    window.ring(Ctl::ExportFormat)->setIndex(0);
    window.ring(Ctl::ExportFilter)->selectValue(60);
    // Without a name here the operator would answer the file dialog as cancelled.
    op.nextFile = (folder / "BIG.CSV").string();
    QElapsedTimer clock;
    clock.start();
    bool taken = false;
    ui::CB_BtnExport(gui, [&](QProgressDialog& dialog) {
        // One picture is enough, taken at the first call after 150 ms; an export that ends sooner
        // leaves none.
        if (!taken && clock.elapsed() > 150) {
            dialog.grab().save(out + "/export-progress.png");
            std::printf("%s/export-progress.png\n", qPrintable(out));
            taken = true;
        }
    });
    // The time includes grabbing and saving the dialog's picture.
    std::printf("largest export: %lld ms\n", static_cast<long long>(clock.elapsed()));
    std::filesystem::remove_all(folder, ec);
    return 0;
}
