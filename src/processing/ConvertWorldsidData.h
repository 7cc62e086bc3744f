// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole raw WorldSID recordings into rows of positions, and the side conversion
// of LED coordinates into the dummy frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "processing/Calibration.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"
#include "processing/Triangulation.h"

namespace torvan {

class ThreadPool;

// Mounting side, from the TN_DIRECTION ring value ("LE", "RI", "CX").
enum class Side { None, Left, Right };
Side sideFromDirection(std::string_view ringValue);

// Turns the first `count` doubles of one row's LED block into the dummy frame for
// `side`, as the type's profile says: LED pairs turned by 41 degrees about the
// origin (Polar), or LED triples with X (right side) or Y (left side) negated
// (SidIIs, WorldSID); error markers stay as they are; the other types are left alone.
void CoordConvert(int count, double* values, DeviceType type, Side side);

// The same for one 3-coordinate LED (SidIIs / WorldSID rule).
void sideConvertLed3(double* xyz, Side side);
// The side conversion's marker test on doubles: X, Y and Z truncated toward zero
// have equal absolute values below 10.
bool isMarker3(const double* xyz);

enum class ConversionPath {
    Plain,  // sample after sample through process_data
    Fast,   // LED chains spread over worker threads; the same numbers
};

struct ConversionOptions {
    std::string calDirectory;  // folder of the calibration file; "" = current directory
    ConversionPath path = ConversionPath::Fast;
    ThreadPool* pool = nullptr;  // workers of the fast path; null: a pool for this run
    unsigned threads = 0;        // without a pool: worker count (0 = defaultConversionThreads())
    Workspace* workspace = nullptr;  // where the fast path's LED chains run; null: memory of its own
};

// Workers the fast path uses by default: enough for the 18 LED chains to finish in
// the fewest rounds the hardware allows (9 on 15 cores, 4 on 4, 2 on 2).
unsigned defaultConversionThreads();

inline constexpr const char* CalFileErrorTitle = "Calibration File Error";
inline constexpr const char* CalFileErrorText = "Could not find calibration file, Re-processing aborted";
inline constexpr const char* ConvertProgressTitle = "Converting Raw Data to Engineering Units";
inline constexpr const char* ConvertProgressLabel = "Percent Complete";

// Loads the calibration file named after the record's serial number, calibration
// date and direction label, and builds the grids of the record's family. On
// failure shows "Calibration File Error" and puts the name and the folder
// searched in the status text (calibrationSearchText); returns false.
bool loadCalibrationForRecord(const DataSet& record, Operator& op, const std::string& directory,
                              Calibration& cal);
// "Calibration file not found", and on a second line "<name> in <folder>", the
// folder made absolute ("" = the working directory).
std::string calibrationSearchText(std::string_view fileName, const std::string& directory);

// Converts record.rawWords (sampleCount frames of 120 words) into samples: rows of
// time, 27 red values, 27 blue values and 6 ambient levels (61 columns), side
// converted. Returns 0, or 1 when the calibration file cannot be loaded (or the
// record does not hold what it announces); then the record is unchanged.
int ConvertWSIDdata(DataSet& record, Operator& op, Side side, ConversionState& state,
                    const ConversionOptions& options = {});

// The conversion run with a calibration already loaded (the record must announce
// no more than it holds; see ConvertWSIDdata). Returns 0, or 1 on a capacity error.
int convertRawRecording(const Calibration& cal, DataSet& record, Operator& op, Side side,
                        ConversionState& state, const ConversionOptions& options = {});

}  // namespace torvan
