// The fonts of a setup as the display takes them: one bitmap font table per distinct gauge
// font, the font index of every gauge that uses one, and the setup's custom code page. The
// export builds them on its own copy of the setup, under the display root, where the setup
// binary writer picks them up.
//
// Items written under the display root (the first child of type EQUIP_PX76 of the storage
// root):
//   TID_CODEPAGE_DEF  first child of the type: VID_CODEPAGE (int32) the table's code page,
//                     VID_DATA the 648-byte code page definition
//   TID_FONT_TABLE    one per font, in font index order: VID_DATA the compressed bitmap font
//   VID_FONT_ADDR     (uint32) on gauges and their group members: the index of their table
#pragma once

#include "document/setup_displayerror.h"
#include "fonts/setup_fontcodepage.h"
#include "fonts/setup_fontmanager.h"

#include "storage_session.h"

#include "base/kelm_string.h"
#include "data/kelm_gaugefont.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <optional>
#include <vector>

// Page numbers (VID_IDNUM) with a meaning of their own: 0 is the page of all screens, 0x7FFF
// holds the embedded font definitions; screens are 1 to 0x3FFE.
namespace DisplayPages {
inline constexpr std::uint16_t AllScreens = 0;
inline constexpr std::uint16_t FirstScreen = 1;
inline constexpr std::uint16_t LastScreen = 0x3FFE;
inline constexpr std::uint16_t EmbeddedFonts = 0x7FFF;
} // namespace DisplayPages

// The display root below a storage root; null when there is none or it is detached.
OB5_Item findDisplayRoot(OB5_Item storageRoot);

// A page's VID_IDNUM; none when it is absent or not stored as 16 bits.
std::optional<std::uint16_t> pageNumberOf(OB5_Item page);

// Whether the display draws the page's gauges: those of the screens, and those of the page of
// all screens, which are drawn on every screen. Their fonts must be kept, built and addressed.
bool isDrawnPage(OB5_Item page);

// Whether the item's text is drawn with a vector font: its one-byte VID_ANTI_ALIASED_FONT is
// non-zero.
bool hasVectorFont(OB5_Item item);

// The children of the TID that hold a value of the VID (an empty one too), in store order;
// none for a null or detached item. One engine call instead of a question per child, for walks
// that pass over most children: `out` is refilled, so one vector serves a whole walk.
void childrenHolding(OB5_Item item, std::uint16_t tid, std::uint16_t vid, std::vector<OB5_Item>& out);

class FontTableBuilder
{
public:
    // The font manager is made here, in display mode and without resource access, and caches
    // its native fonts for the builder's life.
    explicit FontTableBuilder(const Obsidia5::Session& session);
    FontTableBuilder(const FontTableBuilder&) = delete;
    FontTableBuilder& operator=(const FontTableBuilder&) = delete;

    // The display draws vector fonts itself: vector-font gauges then get no table.
    void setVectorFontsOnDisplay(bool on) { m_vectorFontsOnDisplay = on; }
    bool vectorFontsOnDisplay() const { return m_vectorFontsOnDisplay; }

    // Rewrites the code page item, the font tables and the font addresses of the gauges on
    // drawn pages (isDrawnPage), starting from an empty font list. Without a display root: code 2 "Could not open
    // display root". A font too large for a table: code 2 with the builder's message. Either
    // failure leaves the session unchanged. Failed writes throw ObsidiaError; errors of the
    // code page builder pass through.
    Display::Error build();

    // The index of an equal font (every field compared), else the font's new index at the end.
    std::uint32_t addFont(const kelm::GaugeFont& font);

    // The distinct fonts of the last build, in index order.
    const std::vector<kelm::GaugeFont>& fonts() const { return m_fonts; }
    // The sum of the uncompressed stream sizes of the last build's tables.
    std::uint64_t totalSize() const { return m_totalSize; }
    // The code page of the last build; the texts bitmap fonts show are converted with it.
    const FontCodePageTable& codePage() const { return m_codePage; }

private:
    // What the build writes on one gauge or group member: a font index, or none (deleted).
    struct FontAddress
    {
        OB5_Item item;
        std::optional<std::uint32_t> index;
    };

    std::vector<FontAddress> assignAddresses(OB5_Item displayRoot);
    void addChildAddresses(OB5_Item parent, std::uint16_t tid, std::vector<FontAddress>& addresses);
    void addAddress(OB5_Item item, bool holdsFont, bool holdsAddress, std::vector<FontAddress>& addresses);
    void writeCodePage(OB5_Item displayRoot) const;
    void writeBlock(OB5_Item item, const std::vector<std::uint8_t>& bytes) const;

    Obsidia5::Session m_session;
    FontManagerWx m_fontManager;
    bool m_vectorFontsOnDisplay = false;
    std::vector<kelm::GaugeFont> m_fonts;
    std::uint64_t m_totalSize = 0;
    FontCodePageTable m_codePage;
};
