// Names the designer makes up for new items: the smallest free number of a family of names
// (prefix, number, suffix) among the items of one type anywhere in the setup.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Setup;

struct NamePattern
{
    // UTF-8 texts around the number.
    std::string prefix;
    std::string suffix;
    // The name to take while the family is unused; empty: the name for 1.
    kelm::String base;

    // The prefix, the number in decimal and the suffix.
    kelm::String nameFor(std::uint64_t number) const;
};

// The numbers a name uses in the pattern's family, as makeUniqueName counts them: 0 when it is
// the candidate (the base name, else the name for 1), then its number when it is a member.
struct FamilyUse
{
    std::uint8_t count = 0;
    std::uint64_t numbers[2] = {0, 0};
};
FamilyUse familyUseOf(const NamePattern& pattern, std::string_view candidateUtf8, std::string_view nameUtf8);
// The pattern's candidate in UTF-8.
std::string familyCandidate(const NamePattern& pattern);

// A name for a new item of the type id (0: of any type) among every attached item at or
// below start that holds a VID_NAME: the base name (else the name for 1) when no name of the
// family exists; otherwise the name for the smallest number from 1 that no existing name uses.
// An existing name equal to the candidate counts as using 0; a name after the prefix is read
// as strtoul reads base 10 (blanks and a sign first; no digits read as 0) and counts only when
// exactly the suffix follows the number.
kelm::String makeUniqueName(const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId, const NamePattern& pattern);

// The same answer for a start item of a setup and a type id other than 0, read from the
// setup's registry of groups: only the groups of the type are visited, not the whole tree, and
// each group answers from the numbers of the family it keeps counted (its name index's).
kelm::String makeUniqueNameOfType(const Setup& setup, const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId,
                                  const NamePattern& pattern);

// Whether an attached item of the type id (not 0) strictly below start has the name as its
// VID_NAME, read from the name indexes of the type's groups in the setup's registry: the
// answer of a search of the tree below start, without the walk.
bool hasItemNamedOfType(const Setup& setup, const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId,
                        const kelm::String& name);
