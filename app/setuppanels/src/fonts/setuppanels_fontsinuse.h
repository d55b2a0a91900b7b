// The distinct gauge fonts of a setup and what the Unique Fonts dialog does with them, without
// a window: the list model, the walk that collects the fonts, changing a font everywhere,
// finding, listing and deleting the places that use one, and the clipboard text of a font.
//
// Pages are the TID_SCREEN_PAGES children of the setup item and gauges the TID_GAUGE children
// of a page; group members are not looked at. The list holds only the screens (pages numbered
// 1 to 0x3FFE); the edits walk every page.
#pragma once

#include "document/setup_checkmodel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <optional>
#include <utility>
#include <vector>

class Setup;

// One untitled column showing each font's display text.
class GaugeFontModelTraits : public kelm::ModelTraits<kelm::GaugeFont>
{
public:
    GaugeFontModelTraits();
    kelm::String getDisplayText(const kelm::GaugeFont& font, int column) const override;
};

using GaugeFontModel = kelm::DequeModel<kelm::GaugeFont, GaugeFontModelTraits>;

// A location row: the text shown and the place, whose handle keeps the item's node alive, not
// the item in the setup.
using FontLocationRow = std::pair<kelm::String, SetupLocation>;
using FontLocationModel = kelm::DequeModel<FontLocationRow, kelm::StandardFieldTraits<FontLocationRow>>;

namespace setuppanels {

// What clipboard texts of copied fonts start with.
inline constexpr const wchar_t* FontClipboardPrefix = L"GaugeFont";

// The valid fonts of the screens in first-use order: each page's font, then its gauges'.
std::vector<kelm::GaugeFont> distinctFonts(SetupItem& setupItem);
// The model's rows become fonts unless they equal them pairwise; whether they changed.
bool replaceFonts(GaugeFontModel& model, const std::vector<kelm::GaugeFont>& fonts);

// Every gauge, in page and gauge order, and every page whose own font equals font.
std::vector<kelm::RCPtr<SetupItem>> gaugesWithFont(SetupItem& setupItem, const kelm::GaugeFont& font);
std::vector<kelm::RCPtr<SetupItem>> pagesWithFont(SetupItem& setupItem, const kelm::GaugeFont& font);

// One undo step "Update Font Definitions": pages and gauges of the old font take the new one;
// a gauge moves by the change of offset, so its text stays where it was.
void updateFontDefinitions(Setup& setup, const kelm::GaugeFont& oldFont, const kelm::GaugeFont& newFont);

// "Gauge: <name>" per gauge of the font, then "Screen: <name>" per page of it.
std::vector<FontLocationRow> fontLocations(SetupItem& setupItem, const kelm::GaugeFont& font);

// Removes every gauge of the font in one step "Delete Gauges with font <face>,<size>"; pages
// keep their fonts. False, and no step, when no gauge uses it.
bool deleteGaugesWithFont(Setup& setup, const kelm::GaugeFont& font);

// "GaugeFont" followed by the XML of a store root holding the font's values.
kelm::String fontClipboardText(const kelm::GaugeFont& font);
// The font of a copied-font text; none for a text that does not start with "GaugeFont".
// kelm::Exception "invalid font" for a font without face or size; the XML reader's error for
// text that does not parse.
std::optional<kelm::GaugeFont> fontFromClipboardText(const kelm::String& text);

} // namespace setuppanels
