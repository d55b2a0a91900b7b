// The rewrites an export makes to its working copy so that the display gets only what it
// can use, in forms it can compute. Each reports what it drops or converts; none fails the
// export, and each skips what it cannot read.
#pragma once

#include "export/setup_exportcontext.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Display {

// A new output with a logic sensor of its own, both named by a new UUID, true while the
// input is inside (comparator 3) or outside (4) constant +- tolerance; roles 1 and 2 refer
// to the input.
OB5_Item createHelperChannel(ExportContext& context, OB5_Item input, std::uint8_t comparator, double constant,
                             double tolerance);

// Tolerance comparisons of logic channels become plain comparisons, inline or through
// helper channels.
void rewriteLogicTolerances(ExportContext& context);

// Tolerance comparisons of the warning-light and on-screen LED gauges' conditions become
// helper channels shown by hidden gauges on page 0.
void rewriteGaugeConditionTolerances(ExportContext& context);

// Rotated round tachos become bitmap needles over a pre-rendered dial, and rotated needles
// get a pre-rotated bitmap.
void convertRotatedGauges(ExportContext& context);

// Value gauges that show only a channel's name or units become text gauges.
void convertNameAndUnitGauges(ExportContext& context);

// Disabled outputs are deleted.
void removeDisabledChannels(ExportContext& context);

// Decides which automatic modifier chains are equal: a chain is an output flagged VID_AUTO with
// a modifier type, and the items behind its role 1 while they are such outputs, down to its
// base (the first item that is not). Lives for one merge of one working copy.
class AutoChannelMerger
{
public:
    // The chain the owner's reference reads (an output, through the reference's role): the
    // first chain seen with its key is kept, a later equal one is collected and the owner
    // reads the kept one instead. References to missing or detached items are skipped.
    void visitReference(OB5_Item owner, OB5_Item reference);
    // The 20-byte SHA-1 of an image of the chain, then the image: per automatic item a
    // TID_OUTPUT with its values and a copy of its sensor, none with their names or UUIDs,
    // and the base's name and UUID on the image's root. Keys compare as whole byte strings.
    // Empty when the image cannot be saved.
    std::vector<std::uint8_t> chainKey(OB5_Item channel);
    // The chain's automatic items join the delete list, each once; the base never does.
    void collectChain(OB5_Item channel);
    // Deletes the collected items that still exist and that nothing else still reads.
    void deleteCollected();

    const std::vector<OB5_Item>& deleteList() const { return m_deleteList; }

private:
    const std::vector<std::uint8_t>& cachedKey(OB5_Item channel);

    std::map<std::vector<std::uint8_t>, OB5_Item> m_firstCopies;
    std::vector<OB5_Item> m_deleteList;
    std::unordered_set<OB5_Item> m_listed;
    // Many owners read one chain: its key is made once.
    std::unordered_map<OB5_Item, std::vector<std::uint8_t>> m_keys;
};

// Equal automatic modifier chains are merged into the first one seen.
void mergeEqualModifierChains(ExportContext& context);

// Maths outputs with a missing input are deleted, pass after pass, until a pass deletes none.
void removeInvalidItems(ExportContext& context);

// Sensors kept in channels' sensor libraries are copied under the setup item.
void fixupSensors(ExportContext& context);

// Disabled pages lose their gauges and events, unused embedded fonts and dangling channel
// references go, and disabled gauges are deleted.
void cleanUpScreens(ExportContext& context);

// Keypad events of display type 8 that name a page the display will not have are pointed at
// an enabled page from 1 to 4.
void retargetKeypadPageEvents(ExportContext& context);

} // namespace Display
