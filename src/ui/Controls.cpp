// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Controls.h"

namespace torvan::ui {

namespace {
// Looks up the name and page of a control in a table built from the same macro list as the Ctl
// enumeration, so that a constant's value is its index in the table.
struct Entry {
    std::string_view name;
    Page page;
};
constexpr std::array<Entry, ControlCount> entries{{
#define TORVAN_CTL_ENTRY(name, page) {#name, Page::page},
    TORVAN_MAIN_CONTROLS(TORVAN_CTL_ENTRY)
#undef TORVAN_CTL_ENTRY
}};
}  // namespace

std::string_view ctlName(Ctl c)
{
    const int i = static_cast<int>(c);
    // Ctl::Count_ and values outside the enumeration fail this test and get an empty name.
    return i >= 0 && i < ControlCount ? entries[static_cast<std::size_t>(i)].name : std::string_view{};
}

Page ctlPage(Ctl c)
{
    const int i = static_cast<int>(c);
    // Out-of-range values fall back to Main, which is also a real answer, so the result does not
    // show that a control was invalid.
    return i >= 0 && i < ControlCount ? entries[static_cast<std::size_t>(i)].page : Page::Main;
}

std::string_view cableCtlName(CableCtl c)
{
    switch (c) {
    case CableCtl::PANEL: return "PANEL";
    case CableCtl::TEXTBOX: return "TEXTBOX";
    case CableCtl::DISC_BUTTON: return "DISC_BUTTON";
    case CableCtl::STAY_CONN_BUTT: return "STAY_CONN_BUTT";
    }
    return {};
}

}  // namespace torvan::ui
