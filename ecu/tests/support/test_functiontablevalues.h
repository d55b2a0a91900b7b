// Numbers and tables for the tests of function tables: typed numbers, a table from its
// entries, and texts of entries that tell kinds apart.
#pragma once

#include "model/kelmcom_functiontable.h"

#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace functiontabletest {

inline kelm::NumberValue d(double value)
{
    return kelm::NumberValue::fromDouble(value);
}

inline kelm::NumberValue i32(std::int64_t value)
{
    return kelm::NumberValue::fromInt64(value, kelm::NumberValue::Int32);
}

inline kelm::NumberValue i64(std::int64_t value)
{
    return kelm::NumberValue::fromInt64(value, kelm::NumberValue::Int64);
}

// Kind and payload: equal numbers of different kinds are different results here.
inline std::string shown(const kelm::NumberValue& value)
{
    std::string text = std::to_string(value.type()) + ":";
    if (kelm::NumberValue::isFloatingType(value.type()))
        return text + std::to_string(value.toDouble());
    return text + std::to_string(value.payload());
}

// A table of the entries, rebuilt; Table is the definition model's table or a class over it.
template <class Table = kelmcom::FunctionTable>
Table tableOf(std::vector<kelmcom::FunctionTable::Entry> entries, bool interpolate = true)
{
    Table table;
    table.entries = std::move(entries);
    table.interpolate = interpolate;
    table.rebuild();
    return table;
}

inline std::vector<std::string> shownEntries(const kelmcom::FunctionTable& table)
{
    std::vector<std::string> out;
    for (const kelmcom::FunctionTable::Entry& entry : table.entries)
        out.push_back(shown(entry.raw) + " -> " + shown(entry.real));
    return out;
}

} // namespace functiontabletest
