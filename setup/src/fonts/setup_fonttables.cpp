#include "fonts/setup_fonttables.h"

#include "fonts/setup_bitmapfontbuilder.h"
#include "fonts/setup_fonts.h"

#include "storage_error.h"
#include "storage_ids.h"
#include "storage_children.h"
#include "storage_items.h"

#include "base/kelm_exception.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <memory>
#include <utility>

OB5_Item findDisplayRoot(OB5_Item storageRoot)
{
    const OB5_Item root = Obsidia5::firstChild(storageRoot, EQUIP_PX76);
    return root != nullptr && OB5_isItemDetached(root) == 0 ? root : nullptr;
}

std::optional<std::uint16_t> pageNumberOf(OB5_Item page)
{
    std::uint16_t number = 0;
    if (!Obsidia5::getValueExact(page, VID_IDNUM, &number, sizeof number))
        return std::nullopt;
    return number;
}

bool isDrawnPage(OB5_Item page)
{
    const std::optional<std::uint16_t> number = pageNumberOf(page);
    return number && *number <= DisplayPages::LastScreen;
}

bool hasVectorFont(OB5_Item item)
{
    std::uint8_t flag = 0;
    return Obsidia5::getValueExact(item, VID_ANTI_ALIASED_FONT, &flag, sizeof flag) && flag != 0;
}

void childrenHolding(OB5_Item item, std::uint16_t tid, std::uint16_t vid, std::vector<OB5_Item>& out)
{
    out.clear();
    if (item == nullptr)
        return;
    const auto take = [](void* context, OB5_Item child, std::uint16_t, const void*, std::uint32_t) {
        static_cast<std::vector<OB5_Item>*>(context)->push_back(child);
    };
    if (OB5_visitChildValues(item, tid, vid, take, &out) == OB5_OK)
        return;
    // The visit stopped part way (or the item is detached): the children are asked one by one.
    out.clear();
    Obsidia5::ItemIterator children(item, tid);
    while (const OB5_Item child = children.next())
        if (OB5_valueHandle(child, vid) != nullptr)
            out.push_back(child);
}

FontTableBuilder::FontTableBuilder(const Obsidia5::Session& session)
    : m_session(session), m_fontManager(nullptr, FontManagerWx::Mode::Display)
{
}

std::uint32_t FontTableBuilder::addFont(const kelm::GaugeFont& font)
{
    for (std::size_t index = 0; index < m_fonts.size(); ++index)
        if (m_fonts[index] == font)
            return static_cast<std::uint32_t>(index);
    m_fonts.push_back(font);
    return static_cast<std::uint32_t>(m_fonts.size() - 1);
}

Display::Error FontTableBuilder::build()
{
    const OB5_Item displayRoot = findDisplayRoot(OB5_getRoot(m_session.handle()));
    if (displayRoot == nullptr)
        return {Display::Error::Failed, kelm::translate(L"Could not open display root")};

    m_fonts.clear();
    m_totalSize = 0;
    m_codePage = buildSetupCodePage(m_session);
    const std::vector<FontAddress> addresses = assignAddresses(displayRoot);

    // Every table is rendered before anything is written, so a font that cannot be built
    // leaves the session as it was.
    std::vector<std::vector<std::uint8_t>> tables;
    tables.reserve(m_fonts.size());
    std::uint64_t totalSize = 0;
    for (const kelm::GaugeFont& font : m_fonts) {
        const std::shared_ptr<NativeFont> nativeFont = m_fontManager.createFont(font);
        if (!nativeFont)
            throw kelm::InternalException(L"FontTableBuilder: no native font for a valid font");
        BitmapFontBuilder builder;
        try {
            builder.build(font, m_codePage, *nativeFont);
        } catch (const BitmapFontTooLargeException& e) {
            return {Display::Error::Failed, e.message()};
        }
        totalSize += builder.streamSize();
        tables.push_back(builder.compressed());
    }

    writeCodePage(displayRoot);
    if (OB5_deleteItems(displayRoot, TID_FONT_TABLE) != OB5_OK)
        throw ObsidiaError(m_session);
    for (const FontAddress& address : addresses) {
        const std::uint32_t index = address.index.value_or(0);
        const std::int32_t status = address.index ? OB5_setValue(address.item, VID_FONT_ADDR, &index, sizeof index)
                                                  : OB5_deleteValue(address.item, VID_FONT_ADDR);
        if (status != OB5_OK)
            throw ObsidiaError(m_session);
    }
    for (const std::vector<std::uint8_t>& table : tables) {
        const OB5_Item item = Obsidia5::appendItem(displayRoot, TID_FONT_TABLE);
        if (item == nullptr)
            throw ObsidiaError(m_session);
        writeBlock(item, table);
    }
    m_totalSize = totalSize;
    return {};
}

std::vector<FontTableBuilder::FontAddress> FontTableBuilder::assignAddresses(OB5_Item displayRoot)
{
    std::vector<FontAddress> addresses;
    Obsidia5::ItemIterator pages(displayRoot, TID_SCREEN_PAGES);
    while (const OB5_Item page = pages.next()) {
        if (isDrawnPage(page))
            addChildAddresses(page, TID_GAUGE, addresses);
    }
    return addresses;
}

void FontTableBuilder::addChildAddresses(OB5_Item parent, std::uint16_t tid, std::vector<FontAddress>& addresses)
{
    // Most gauges of a large setup hold no font of their own (and many no address either):
    // which ones do is asked once for all children. The children are still taken in order,
    // gauge then its members, which gives the fonts their indexes.
    std::vector<OB5_Item> children;
    Obsidia5::getChildren(parent, tid, children);
    if (children.empty())
        return;
    // Only a gauge's members are walked in turn, and only for a gauge that has some.
    std::vector<std::int32_t> memberCounts;
    if (tid == TID_GAUGE)
        Obsidia5::getChildCounts(parent, tid, TID_GROUP, memberCounts);
    std::vector<OB5_Item> withFont;
    std::vector<OB5_Item> withAddress;
    childrenHolding(parent, tid, VID_FONT, withFont);
    childrenHolding(parent, tid, VID_FONT_ADDR, withAddress);
    auto nextFont = withFont.begin();
    auto nextAddress = withAddress.begin();
    const auto holds = [](std::vector<OB5_Item>::iterator& next, const std::vector<OB5_Item>& listed, OB5_Item item) {
        if (next == listed.end() || *next != item)
            return false;
        ++next;
        return true;
    };
    // The parent is live, so are its children: no child is asked whether it is detached.
    // The count is a 16-bit field, as the item iterator reads it.
    const std::size_t count = static_cast<std::uint16_t>(children.size());
    for (std::size_t index = 0; index < count; ++index) {
        const OB5_Item child = children[index];
        const bool holdsFont = holds(nextFont, withFont, child);
        const bool holdsAddress = holds(nextAddress, withAddress, child);
        addAddress(child, holdsFont, holdsAddress, addresses);
        if (tid == TID_GAUGE && (index >= memberCounts.size() || memberCounts[index] > 0))
            addChildAddresses(child, TID_GROUP, addresses);
    }
}

void FontTableBuilder::addAddress(OB5_Item item, bool holdsFont, bool holdsAddress, std::vector<FontAddress>& addresses)
{
    // Without a face name there is no valid font, and nothing more to read.
    kelm::GaugeFont font;
    if (holdsFont) {
        // The font and the old address come from one read of the item's values; the font's
        // vector flag is hasVectorFont's byte, read by the same rule.
        StoredFont stored = fromStorageItemHolding(item, VID_FONT_ADDR);
        font = std::move(stored.font);
        holdsAddress = stored.holds;
    }
    // An item without a valid font has no table: an address left from an earlier export
    // would be written as the offset of another font, or as no offset at all.
    if (!font.isValid() || (m_vectorFontsOnDisplay && font.embedded)) {
        if (holdsAddress)
            addresses.push_back({item, std::nullopt});
        return;
    }
    addresses.push_back({item, addFont(font)});
}

void FontTableBuilder::writeCodePage(OB5_Item displayRoot) const
{
    OB5_Item item = Obsidia5::firstChild(displayRoot, TID_CODEPAGE_DEF);
    if (item == nullptr)
        item = Obsidia5::appendItem(displayRoot, TID_CODEPAGE_DEF);
    if (item == nullptr || OB5_isItemDetached(item) != 0)
        return;
    const std::int32_t codePage = m_codePage.codePage;
    if (OB5_setValue(item, VID_CODEPAGE, &codePage, sizeof codePage) != OB5_OK)
        throw ObsidiaError(m_session);
    writeBlock(item, m_codePage.serialize());
}

void FontTableBuilder::writeBlock(OB5_Item item, const std::vector<std::uint8_t>& bytes) const
{
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    if (OB5_insertData(item, &block, 0) != OB5_OK)
        throw ObsidiaError(m_session);
}
