// The texts the condition rule editors show for the comparator and logic codes a setup stores:
// the short symbol for grid cells, the symbol and its description for choice boxes. The codes
// are the stored ones (kelm::EID_cid_enum, ConditionLogic); their archive names stay in
// setup_sensorsettingslogic.h, these are display texts only.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

struct ChoiceEntry
{
    std::uint8_t code = 0;
    // The symbol: "<", "AND".
    kelm::String name;
    // The description, translated once when the table is built.
    kelm::String text;
};

// Codes 1 to 6; null for any other code. The tables are built on first use (thread-safe) and
// then only read, so a later change of the text hook leaves their descriptions as they were.
const ChoiceEntry* comparatorEntry(int code);
// The entry's symbol and description; empty for a code without an entry.
kelm::String comparatorText(int code);
kelm::String comparatorDescription(int code);

// Codes 1 to 5 (code 0, no logic, has no entry); null for any other code.
const ChoiceEntry* logicOperatorEntry(int code);
kelm::String logicOperatorText(int code);
kelm::String logicOperatorDescription(int code);
