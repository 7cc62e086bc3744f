// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/StartupLists.h"
#include "common/Ipv4.h"
#include "session/TestObjects.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::app {

using ui::Ctl;

void restoreAddressList(ui::MainWindow& window, const std::filesystem::path& folder)
{
    const auto tokens = readAddressTokens(folder / AddressListFile);
    if (!tokens || tokens->empty())
        return;
    ui::Ring* select = window.ring(Ctl::IPSELECT);
    // Counts only the addresses really inserted, so file order is kept and duplicates leave no
    // gap: a file with A, B, A ahead of a preset P gives A, B, P.
    int inserted = 0;
    // An address is listed as the program reads it ("010" is 10), so that a
    // zero-padded line names the instrument it will reach.
    auto listed = [](const std::string& token) { return QString::fromStdString(canonicalIpv4(token).value_or(token)); };
    for (const std::string& token : *tokens) {
        const QString address = listed(token);
        if (select->indexOfValue(address) < 0)
            select->insert(inserted++, address, address);
    }
    // saveAddressList writes the IPADDRESS text last, so the last token is the address in use at
    // exit. If that text was empty, its line is blank and the last ring label is taken instead.
    const QString last = listed(tokens->back());
    window.string(Ctl::IPADDRESS)->setText(last);
    // The ring shows the address the field holds.
    select->selectValue(last);
}

void restoreTestObjects(ui::MainWindow& window, const std::filesystem::path& folder)
{
    ui::Ring* objects = window.ring(Ctl::TESTOBJECT);
    objects->clear();
    // The cast through unsigned char keeps the value within 0 to 255 where char is signed; a line
    // starting with '1' gets the value 49.
    for (const std::string& line : session::readTestObjects(folder / session::TestObjectFile))
        objects->append(QString::fromStdString(line), static_cast<int>(static_cast<unsigned char>(line[0])));
}

// The values only go into the controls. Arming and downloading read the controls later, so what
// the operator changes there wins.
void applyConfigDefaults(ui::MainWindow& window, const Config& config)
{
    window.switchCtl(Ctl::CIRC_LIN_BUT)->setValue(config.bufferType);
    window.numeric(Ctl::TPOST)->setValue(config.dataAfterTrigger);
    window.numeric(Ctl::DL_START_TIME)->setValue(config.downloadStartTime);
    window.numeric(Ctl::DL_STOP_TIME)->setValue(config.downloadStopTime);
}

bool saveAddressList(const ui::MainWindow& window, const std::filesystem::path& folder)
{
    const ui::Ring* select = window.ring(Ctl::IPSELECT);
    std::vector<std::string> labels;
    for (int i = 0; i < select->count(); ++i)
        labels.push_back(select->labelAt(i).toStdString());
    return writeAddressList(folder / AddressListFile, labels, window.string(Ctl::IPADDRESS)->text().toStdString());
}

}  // namespace torvan::app
