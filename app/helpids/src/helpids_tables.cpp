#include "helpids_tables.h"

namespace app {

const HelpIdTables& helpIds()
{
    static const HelpIdTables tables;
    return tables;
}

namespace {

// Registers every identifier before main, while only one thread runs: the registry has no lock.
[[maybe_unused]] const HelpIdTables& BuiltAtStart = helpIds();

} // namespace

} // namespace app
