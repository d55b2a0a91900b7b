// The values that carry a font definition on the item of the gauge (or page) that uses it,
// written through a value interface or straight onto a storage item by one set of rules, and
// the list of distinct definitions that the fonts-in-use dialog shows.
//
// Values written, in this order: VID_FONT (UTF-16) and VID_FONT_POINT_SIZE always; style,
// offsets, crops and gray threshold only when not 0; VID_FONT_USE_LOGFONT 0 only when the
// legacy mapping is off; VID_ANTI_ALIASED_FONT 1 with the display name, reference index and
// face index only for a vector font; VID_FONT_CLEARTYPE 1 only when set; VID_ENABLE_AA_FONT
// 0 or 1 unless the mode is "not set". Every value not stored is deleted, so the item holds
// exactly the definition and nothing left from an earlier one.
#pragma once

#include "storage_valueinterface.h"

#include "core/kelm_guardedobject.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelindex.h"

#include <obsidia5/obsidia5.h>

// Through the item's value interface with the typed writes of each value's width: on a setup
// item every write is recorded and announced, in the caller's undo scope.
void toItem(const kelm::GaugeFont& font, ValueInterface& item);

// Straight onto a storage item through the engine (2, 4 and 1 bytes for the 16-bit, 32-bit
// and 8-bit values and flags), for code that works below the setup nodes.
void toStorageItem(const kelm::GaugeFont& font, OB5_Item item);

// Appends the font to the list unless an equal one is listed already; a new row is announced
// as inserted and then the list's views are refreshed. True when the font was added.
template <class Traits>
bool addDistinctFont(kelm::DequeModel<kelm::GaugeFont, Traits>& fonts, const kelm::GaugeFont& font)
{
    for (const kelm::GaugeFont& listed : fonts.rows()) {
        if (listed == font)
            return false;
    }
    fonts.rows().push_back(font);
    const int row = fonts.rowCount() - 1;
    // A listener of the insertion may drop the list.
    const kelm::GuardedPtr<const kelm::Model> alive(&fonts);
    fonts.rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (alive)
        fonts.emitReset();
    return true;
}
