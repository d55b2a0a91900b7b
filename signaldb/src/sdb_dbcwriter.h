// The DBC writer, in two steps: Database::createForExport renders a database into ready-made
// lines grouped by section, Database::write writes them in the fixed section order of a DBC
// file. It writes a fixed subset of DBC: version, symbols, bit timing, node list, messages with
// their signals (and their multiplexing), comments, the attributes "DBName", "GenMsgSendType",
// "GenMsgCycleTime" and, for CAN FD messages, "VFrameFormat", value tables and signal value
// types. Numbers are written as the classic "C" locale writes them.
#pragma once

#include "sdb_database.h"

#include <string>
#include <string_view>
#include <vector>

namespace sdb::dbc {

// The text of one export: created empty by the caller, filled once by createForExport, written
// once by write.
struct ExportText
{
    struct MessageSection
    {
        std::string header;  // the "BO_" line
        std::vector<std::string> signalLines;
    };

    struct NetworkSection
    {
        std::string bitTiming;  // written as "BS_:" when empty
        std::string nodeLine;   // written as "BU_:" when empty
        std::vector<MessageSection> messageSections;
    };

    std::string version;
    std::vector<std::string> symbols;
    std::vector<NetworkSection> networkSections;
    // Written in this order after the networks.
    std::vector<std::string> commentLines;
    std::vector<std::string> attributeDefLines;
    std::vector<std::string> attributeDefaultLines;
    std::vector<std::string> attributeValueLines;
    std::vector<std::string> valueDescriptionLines;
    std::vector<std::string> valueTypeLines;
    // Set when a message's cycle-time lines were added.
    bool usesMessageAttributes = false;
    // Whether the lines are written as UTF-8; when false every line is converted to Latin-1.
    bool utf8 = false;
};

// A text between double quotes in a way the reader gives back exactly. A double quote gets a
// backslash before it; a text holding one has its backslashes written so that they survive the
// reader's unescaping. Where the reader has no form for a text (a backslash at the end of one
// without a double quote, a line end in a one-line statement), the nearest safe one is written.
std::string quotedText(std::string_view text, bool singleLine);

} // namespace sdb::dbc
