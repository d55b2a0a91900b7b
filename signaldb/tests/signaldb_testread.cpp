/*
 * Turns a database into tab-separated text, one line per signal, so that a test can compare whole
 * databases as lists of strings. signalLines walks networks, messages and signals in index order
 * and leaves the fields that need a rule to g6 and role. A message without signals gives no line.
 */
#include "signaldb_testread.h"

#include <cstdio>

namespace signaldbtest {
namespace {

// Six significant digits hide rounding noise: 0.1 gives "0.1" and 1234567 gives "1.23457e+06".
std::string g6(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The multiplexer flag is tested first, so a signal with both flags gives "M" and its value is not
// shown.
std::string role(const sdb::dbc::SignalInfo& info)
{
    if (info.isMultiplexer)
        return "M";
    if (info.isMultiplexed)
        return std::to_string(info.multiplexValue);
    return "-";
}

} // namespace

std::vector<std::string> signalLines(const sdb::dbc::Database& database)
{
    std::vector<std::string> lines;
    for (std::size_t n = 0; n < database.networkCount(); ++n) {
        const sdb::dbc::Network& network = database.networkAt(n);
        for (std::size_t m = 0; m < network.messageCount(); ++m) {
            const sdb::dbc::Message& message = network.messageAt(m);
            // The top bit only selects "x" or "s": 0x80000123 gives "291" and "x".
            const std::string head = std::to_string(message.id() & 0x1FFFFFFFu) + "\t" +
                                     ((message.id() & 0x80000000u) != 0 ? "x" : "s") + "\t" + message.name() +
                                     "\t" + std::to_string(message.dlc());
            for (std::size_t s = 0; s < message.signalCount(); ++s) {
                const sdb::dbc::SignalInfo& info = message.signalAt(s).info();
                lines.push_back(head + "\t" + info.name + "\t" + std::to_string(info.startBit) + "\t" +
                                std::to_string(info.length) + "\t" + (info.bigEndian ? "motorola" : "intel") + "\t" +
                                (info.isSigned ? "signed" : "unsigned") + "\t" + g6(info.factor) + "\t" +
                                g6(info.offset) + "\t" + role(info));
            }
        }
    }
    return lines;
}

} // namespace signaldbtest
