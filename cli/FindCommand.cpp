// SPDX-License-Identifier: GPL-3.0-or-later
// find: the "Find Torvans" search without the window.
#include <cstdio>
#include <memory>
#include <string>

#include "CliOperator.h"
#include "Commands.h"
#include "Options.h"
#include "config/Config.h"
#include "config/ReadINIfile.h"
#include "discovery/FindTorvan.h"
#include "discovery/QtUdpTransport.h"

namespace torvan::cli {

namespace {

// Searches the local network for instruments from the command line and prints one line for each
// one found. The subcommand's callback passes the parsed options to runFind, which runs search
// with a new operator and puts the result through its finish call. search reads the configuration
// first, lets the options override it, then runs the discovery over UDP. Instrument lines go to
// standard output, while the network card list and this PC's address go to standard error, so
// piped output holds just the instruments.
struct FindArgs {
    std::string nic;
    bool queryOnly = false;
    std::string to;
};

// Returns an empty text for an announced device or a reply shorter than 30 bytes, because bytes 28
// and 29 are read. Bytes 0x0A and 0x73 there give " key 0A73", high half first.
std::string keyText(const discovery::FoundDevice& d)
{
    static const char digits[] = "0123456789ABCDEF";
    if (d.announcer != 0 || d.reply.size() < 30)
        return {};
    std::string key = " key ";
    for (std::size_t i : {28u, 29u}) {
        key += digits[d.reply[i] >> 4];
        key += digits[d.reply[i] & 15];
    }
    return key;
}

// One line per instrument: its address, how it was found, and for the query
// scheme its key bytes (and "shared-key" when its address cannot be changed
// over the network).
int search(const Context& context, const FindArgs& args, CliOperator& op)
{
    Config config;
    if (ReadINIfileAt(config, op, configFile(context)) != 0)
        return 1;
    discovery::DiscoveryState state;
    state.nicToUse = args.nic.empty() ? config.nicToUse : args.nic;
    discovery::FindOptions options;
    options.widgetType = args.queryOnly ? 1 : config.widgetType;
    if (!args.to.empty())
        options.broadcastAddress = args.to;
    discovery::QtUdpTransport transport;
    discovery::FindCallbacks callbacks;
    callbacks.showMultiNic = [](const discovery::MultiNicOffer& offer) {
        std::string text = offer.text;
        for (const auto& a : offer.addresses)
            text += "  " + a + "\n";
        // A carriage return would move a terminal's cursor back to the line start and let later
        // text overwrite it; newlines stay.
        for (char& c : text)
            if (c == '\r')
                c = ' ';
        std::fprintf(stderr, "%s", text.c_str());
    };
    if (discovery::findTorvan(state, transport, op, options, callbacks) == 0)
        return 1;
    for (const auto& d : state.foundDevices) {
        std::string line = d.address + (d.announcer ? " announce" : " query") + keyText(d);
        if (d.sharedKey)
            line += " shared-key";
        std::printf("%s\n", line.c_str());
    }
    if (!state.ownAddress.empty())
        std::fprintf(stderr, "this PC: %s\n", state.ownAddress.c_str());
    return 0;
}

int runFind(const Context& context, const FindArgs& args)
{
    CliOperator op(true);
    return op.finish(search(context, args, op));
}

}  // namespace

void registerFindCommand(CLI::App& app, Context& context)
{
    // Shared ownership keeps the options alive after this function returns, since parsing fills
    // them later.
    auto args = std::make_shared<FindArgs>();
    CLI::App* sub = app.add_subcommand(
        "find", "find the Torvans on the local network by UDP broadcast; prints one line per instrument "
                "(address, query or announce, key bytes); exit 1 when none answers");
    sub->footer("Example: torvan-cli find --nic 192.168.0.10");
    sub->add_option("--nic", args->nic,
                    "local address to search from (default: \"NIC To Use\" of MultipleNICs.ini, else the system's choice)")
        ->transform(ipv4Address());
    sub->add_flag("--query-only", args->queryOnly,
                  "only the port-30718 query, as with widgetType 1 (well under a second instead of about 11)");
    sub->add_option("--to", args->to,
                    "send the queries to this address instead of 255.255.255.255 (for a simulator on a loopback "
                    "address: torvan-sim --address 127.0.0.2 --discovery, then find --nic 127.0.0.3 --to 127.0.0.2 "
                    "--query-only; the search needs an address of its own)")
        ->transform(ipv4Address());
    // Runs inside app.parse, once the options are filled. context is captured by reference, so it
    // must outlive the parse; main returns its exitCode.
    sub->callback([&context, args] { context.exitCode = runFind(context, *args); });
}

}  // namespace torvan::cli
