// The gauge property tables as they were listed when the listing was taken, keyed by test
// and case: the entries are in test_gaugepropertytables_listing.inc, which the suite writes
// (test_gaugepropertytables.cpp).
#pragma once

#include <map>
#include <string>

namespace gaugetest {

inline const std::map<std::string, std::string>& gaugePropertyTables()
{
    static const std::map<std::string, std::string> tables{
#include "gauges/test_gaugepropertytables_listing.inc"
    };
    return tables;
}

} // namespace gaugetest
