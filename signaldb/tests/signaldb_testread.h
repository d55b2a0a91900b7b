// Reading DBC text held by a test, and the lines a database makes for comparisons.
#pragma once

#include "sdb_database.h"
#include "sdb_dbcreader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace signaldbtest {

struct ReadResult
{
    std::unique_ptr<sdb::dbc::Database> database = std::make_unique<sdb::dbc::Database>();
    bool ok = false;
    sdb::dbc::ReadReport report;

    sdb::dbc::Network& network() const { return database->networkAt(0); }
    sdb::dbc::Message& message(std::size_t index) const { return network().messageAt(index); }
};

inline ReadResult readText(std::string_view text,
                           sdb::dbc::Encodings encodings = {sdb::dbc::Encoding::Latin1, sdb::dbc::Encoding::Utf8})
{
    ReadResult result;
    result.ok = sdb::dbc::readDatabase(*result.database, text.data(), text.size(), "test", encodings, &result.report);
    return result;
}

// One line per signal, tab-separated, as tests/tools/dbc_reference.py prints them: identifier
// (29 bits), "x" or "s", message name, DLC, signal name, start bit, length, byte order,
// signedness, factor and offset as "%.6g", multiplex role ("-", "M" or the value).
std::vector<std::string> signalLines(const sdb::dbc::Database& database);

} // namespace signaldbtest
