// The help identifiers of the designer's controls, columns, actions and properties as static
// tables: one record of handles per group, each handle the help-id registry's entry of one
// identifier, so code names an identifier through a member and never repeats its text:
//
//     AssignHelpId(*app::helpIds().CanPortPanel.baudrateLabel, label);
//     const kelm::HelpIdData& start = *app::helpIds().gauge.Needle.startAngle;
//
// A member is named after the last component of its identifier; a further level of the path
// is a nested table. The list itself is helpids_list.inc.
//
// The handles are taken during static initialisation, before any help file is loaded; the
// loads later fill the same entries (entries never move), so read an entry's texts when a
// window or descriptor is built, not when the tables are. Read-only once built.
#pragma once

#include "xml/kelm_helpid.h"

namespace app {

struct HelpIdTables
{
#define HELPIDS_ID(member, identifier) const ::kelm::HelpIdData* member = &::kelm::findHelpEntry(identifier);
#define HELPIDS_TABLE(name) struct name##Table {
#define HELPIDS_END(name) } name;
#include "helpids_list.inc"
#undef HELPIDS_ID
#undef HELPIDS_TABLE
#undef HELPIDS_END
};

// The tables, built on the first call; this library's own static initialisation makes that
// call, so they exist before main. Safe from other static initialisers too: the registry
// creates itself on first use, whichever runs first.
const HelpIdTables& helpIds();

} // namespace app
