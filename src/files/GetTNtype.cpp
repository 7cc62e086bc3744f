// SPDX-License-Identifier: GPL-3.0-or-later
// Recognising the instrument type from a file's type text, and the readers' limits.
#include <algorithm>

#include "files/GetFileData.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"

namespace torvan {

namespace files {

// A shared way for the readers to say that a file exceeds a buffer. It only shows the popup;
// stopping the read is left to the caller.
void refuseOverCapacity(Operator& op, std::string_view what, std::size_t wanted, std::size_t limit)
{
    op.message("Error in Plot", capacityMessage(what, wanted, limit) + ";\rthe file was not read");
}

// True means the caller must give up the record, as ReadDataFile does by returning -1. A negative
// count is refused like zero.
bool refuseWithoutSamples(Operator& op, const DataSet& r)
{
    if (r.sampleCount > 0)
        return false;
    // A header alone would be plotted as nothing and exported as a file of no data.
    op.message("Error in Plot", "No samples in the file, which was not read: " + r.filePath);
    return true;
}

void refuseUnopened(Operator& op, std::string_view what, std::string_view path)
{
    op.message("Error in Plot", std::string(what) + " " + std::string(path) + " could not be opened;\rthe file was not read");
}

// The sample buffer is shared by all columns, so wider records get fewer rows, and the filter's
// capacity caps the result. Zero or negative widths give 0, which also keeps them out of the
// division.
std::size_t maxRowsFor(int columns)
{
    if (columns <= 0)
        return 0;
    return std::min(limits::SampleValues / static_cast<std::size_t>(columns), limits::FilterValues);
}

}  // namespace files

// Both checks come before the first write to r, so a refused text leaves the record as it was.
int GetTNtype(DataSet& r, std::string_view text, Operator& op)
{
    if (!contains(text, "Torvan Type")) {
        op.message("Error", "Not a Valid Torvan File");
        return -1;
    }
    const InstrumentProfile* profile = profileForFileType(text);
    if (!profile) {
        op.message("Error in Plot", "Not a Valid Torvan Type");
        return -1;
    }
    // The order of the tests matters: a text with both "w/IRT" and "Length Change" must end with
    // the wider length-change layout.
    int columnCount = profile->convertedColumns;
    if (profile->derivedChannels) {
        if (contains(text, "w/IRT"))
            columnCount = columns::WithIrTracc;
        if (contains(text, "Length Change"))
            columnCount = columns::WithLengthChange;
    }
    r.applyTypeGeometry(profile->type);  // also the sample period: 0.05 ms Ballistic, 0.1 ms the others
    // Set after the geometry, so that the width derived from the text is the one that stands.
    r.columnCount = columnCount;
    if (profile->derivedChannels) {
        r.resetTypeName();
        if (contains(text, "w/IRT"))
            r.appendTypeNameSuffix(" w/IRT");
        if (contains(text, "Length Change"))
            r.appendTypeNameSuffix(" w/Length Change");
    }
    return 0;
}

// The extension is sought anywhere in the path and case counts: "T1.CSV.DAT" gives 'C', "t1.csv"
// gives 0.
char readerKindOf(std::string_view path)
{
    if (contains(path, ".CSV"))
        return 'C';
    if (contains(path, ".DAT"))
        return 'D';
    if (contains(path, ".MME"))
        return 'M';
    if (contains(path, ".RDF"))
        return 'R';
    return 0;
}

}  // namespace torvan
