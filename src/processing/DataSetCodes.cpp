// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DataSetCodes.h"

namespace torvan {

namespace {
// Fills the ISO code slots in column order: LED coordinates first, then the ambient sensors at the
// end of the row. The ambient codes take their prefix from slot 0, so the LED pass has to run
// first.
constexpr char Axes[3] = {'X', 'Y', 'Z'};

void setCode(DataSet& r, int slot, ChannelCode code)
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < limits::IsoCodeSlots)
        r.isoCodes[static_cast<std::size_t>(slot)] = std::move(code);
}
}  // namespace

void setLedTableCodes(DataSet& r, int wordColumns, const std::vector<std::string>& cells)
{
    const int per = r.coordsPerLed;
    const int ledWords = wordColumns - r.ambientCount;
    // With 3 coordinates per LED, the second LED fills slots 3 to 5. An LED whose last slot would
    // pass the table is left out whole.
    for (int v = 0; per > 0 && v < ledWords && static_cast<std::size_t>(v + per - 1) < limits::IsoCodeSlots; v += per) {
        const std::size_t led = static_cast<std::size_t>(v / per);
        const std::string_view cell = led < cells.size() ? std::string_view(cells[led]) : std::string_view();
        for (int c = 0; c < per && c < 3; ++c)
            setCode(r, v + c, LedCodeCell::channelCode(cell, Axes[c]));
    }
    const std::span<const AmbientChannel> ambient = r.profile().ambient;
    const std::string prefix(r.isoCodes[0].prefix());
    // Counted back from the row's end; setCode drops any slot outside the table.
    const int first = wordColumns - static_cast<int>(ambient.size());
    for (std::size_t a = 0; a < ambient.size(); ++a)
        setCode(r, first + static_cast<int>(a), ChannelCode::ambient(prefix, ambient[a].fine1, ambient[a].fine2));
}

}  // namespace torvan
