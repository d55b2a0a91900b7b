// The output items whose input references resolve to an item: a channel's referrers. A full
// relink asks this for every channel; one walk of the store answers for all of them at once,
// where asking the engine channel by channel costs a search of its records each time.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class Setup;

// The holders of the input reference records resolving to the item, one entry per record (a
// holder with two records of one id is there twice), in pre-order of the records; holders
// with no channel included. Empty when the item is detached.
std::vector<kelm::RCPtr<SetupItem>> referringOutputsOf(const SetupItem& item);

// The same answer for every item of a setup, collected in one pre-order walk of its store.
// It holds for the revision it was made at: a write makes it stale.
class ReferrerTable
{
public:
    explicit ReferrerTable(Setup& setup);

    const Setup& setup() const { return m_setup; }
    std::int64_t revision() const { return m_revision; }
    // What referringOutputsOf(item) answered at the table's revision.
    const std::vector<kelm::RCPtr<SetupItem>>& referringOutputsOf(const SetupItem& item) const;

private:
    const std::vector<kelm::RCPtr<SetupItem>> m_none;
    const Setup& m_setup;
    std::int64_t m_revision;
    std::unordered_map<OB5_Item, std::vector<kelm::RCPtr<SetupItem>>> m_byTarget;
};

// While alive, the referrers of the setup's channels are read from the table, as long as the
// setup is still at the table's revision. Scopes do not nest.
class ReferrerTableScope
{
public:
    explicit ReferrerTableScope(const ReferrerTable& table);
    ReferrerTableScope(const ReferrerTableScope&) = delete;
    ReferrerTableScope& operator=(const ReferrerTableScope&) = delete;
    ~ReferrerTableScope();
};

// The table of the scope alive for the setup and still current; null otherwise.
const ReferrerTable* currentReferrerTable(const Setup& setup);
