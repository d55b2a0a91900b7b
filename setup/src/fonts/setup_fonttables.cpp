#include "fonts/setup_fonttables.h"

#include "fonts/setup_bitmapfontbuilder.h"
#include "fonts/setup_fonts.h"

#include "storage_error.h"
#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"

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
        if (!isDrawnPage(page))
            continue;
        Obsidia5::ItemIterator gauges(page, TID_GAUGE);
        while (const OB5_Item gauge = gauges.next()) {
            addAddress(gauge, addresses);
            Obsidia5::ItemIterator members(gauge, TID_GROUP);
            while (const OB5_Item member = members.next())
                addAddress(member, addresses);
        }
    }
    return addresses;
}

void FontTableBuilder::addAddress(OB5_Item item, std::vector<FontAddress>& addresses)
{
    // The font and the old address come from one read of the item's values; the font's
    // vector flag is hasVectorFont's byte, read by the same rule.
    const StoredFont stored = fromStorageItemHolding(item, VID_FONT_ADDR);
    const kelm::GaugeFont& font = stored.font;
    // An item without a valid font has no table: an address left from an earlier export
    // would be written as the offset of another font, or as no offset at all.
    if (!font.isValid() || (m_vectorFontsOnDisplay && font.embedded)) {
        if (stored.holds)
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
