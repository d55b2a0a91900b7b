#include "fonts/setup_fonts.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelm::GaugeFont;

constexpr std::uint16_t AdaptorMissingSize = 18;
constexpr std::uint16_t StoredMissingSize = 14;

// The value at its own width; none when absent or stored at another width.
template <class T>
std::optional<T> readNumber(ValueInterface& item, std::uint16_t vid)
{
    T value{};
    if (!item.getValueTP(vid, value))
        return std::nullopt;
    return value;
}

// Reads values through the common value interface.
struct InterfaceReader
{
    ValueInterface& item;

    template <class T>
    std::optional<T> number(std::uint16_t vid) const
    {
        return readNumber<T>(item, vid);
    }
    kelm::String text(std::uint16_t vid) const { return item.getString(vid); }
};

template <class Reader>
bool readFlag(const Reader& item, std::uint16_t vid, bool absent)
{
    const std::optional<std::uint8_t> byte = item.template number<std::uint8_t>(vid);
    return byte ? *byte != 0 : absent;
}

template <class Reader>
GaugeFont readFontFrom(const Reader& item, std::uint16_t missingSize)
{
    GaugeFont font;
    font.name = item.text(VID_FONT);
    font.size = item.template number<std::uint16_t>(VID_FONT_POINT_SIZE).value_or(missingSize);
    font.style = item.template number<std::uint32_t>(VID_FONT_STYLE).value_or(0);
    font.offsetX = item.template number<std::int16_t>(VID_FONT_OFFSET_X).value_or(0);
    font.offsetY = item.template number<std::int16_t>(VID_FONT_OFFSET_Y).value_or(0);
    font.cropX = item.template number<std::int16_t>(VID_FONT_CROP_X).value_or(0);
    font.cropY = item.template number<std::int16_t>(VID_FONT_CROP_Y).value_or(0);
    font.grayThreshold = item.template number<std::uint8_t>(VID_FONT_GRAY_THRESHOLD).value_or(0);
    font.useLogFont = readFlag(item, VID_FONT_USE_LOGFONT, true);
    font.useClearType = readFlag(item, VID_FONT_CLEARTYPE, false);
    font.embedded = readFlag(item, VID_ANTI_ALIASED_FONT, false);
    if (const std::optional<std::uint8_t> aa = item.template number<std::uint8_t>(VID_ENABLE_AA_FONT))
        font.antiAliasing = *aa != 0 ? GaugeFont::AntiAliasingOn : GaugeFont::AntiAliasingOff;
    else
        font.antiAliasing = GaugeFont::AntiAliasingNotSet;
    font.embeddedDisplayName = item.text(VID_FONT_DISPLAY_NAME);
    font.embeddedRefIndex = item.template number<std::uint16_t>(VID_FONT_REF_INDEX).value_or(0);
    font.freetypeFaceIndex = item.template number<std::uint32_t>(VID_FONT_FREETYPE_FACE_INDEX).value_or(0);
    return font;
}

GaugeFont readFont(ValueInterface& item, std::uint16_t missingSize)
{
    return readFontFrom(InterfaceReader{item}, missingSize);
}

// A stored item's values with the VIDs it holds listed once: a font reads many values an
// item mostly lacks, and a lacking one is answered here without asking the store again.
class ListedItemValues final : public StorageItemValues
{
public:
    explicit ListedItemValues(OB5_Item item) : StorageItemValues(item) { Obsidia5::getValueList(item, m_vids); }

    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override
    {
        return holds(vid) && StorageItemValues::getValue(vid, buffer, size);
    }
    bool getUtf16(std::uint16_t vid, std::wstring& out) override
    {
        if (holds(vid))
            return StorageItemValues::getUtf16(vid, out);
        out.clear();
        return false;
    }

private:
    bool holds(std::uint16_t vid) const { return std::find(m_vids.begin(), m_vids.end(), vid) != m_vids.end(); }

    std::vector<std::uint16_t> m_vids;
};

// The values a font is read from.
constexpr std::uint16_t FontVids[] = {
    VID_FONT, VID_FONT_POINT_SIZE, VID_FONT_STYLE, VID_FONT_OFFSET_X, VID_FONT_OFFSET_Y,
    VID_FONT_CROP_X, VID_FONT_CROP_Y, VID_FONT_GRAY_THRESHOLD, VID_FONT_USE_LOGFONT,
    VID_FONT_CLEARTYPE, VID_ANTI_ALIASED_FONT, VID_ENABLE_AA_FONT, VID_FONT_DISPLAY_NAME,
    VID_FONT_REF_INDEX, VID_FONT_FREETYPE_FACE_INDEX,
};

constexpr int fontSlotOf(std::uint16_t vid)
{
    for (std::size_t i = 0; i < std::size(FontVids); ++i)
        if (FontVids[i] == vid)
            return static_cast<int>(i);
    return -1;
}

// A stored item's font values taken in one visit of its values, so that the numbers and flags
// are read without asking the store again. Texts are still read from the store (as it decodes
// them), and only when the item holds them.
class VisitedFontValues
{
public:
    // `noted`: a VID whose presence is noted as well (0 for none).
    explicit VisitedFontValues(OB5_Item item, std::uint16_t noted = 0) : m_item(item), m_noted(noted)
    {
        m_complete = item != nullptr && OB5_visitValues(item, &VisitedFontValues::take, this) == OB5_OK;
    }

    // False when the item could not be visited whole (detached or unreadable): then it is read
    // as before.
    bool complete() const { return m_complete; }
    bool holdsNoted() const { return m_holdsNoted; }

    // As a read of the stored value: it counts only when it is at least as wide.
    template <class T>
    std::optional<T> number(std::uint16_t vid) const
    {
        static_assert(sizeof(T) <= sizeof(Stored::bytes));
        const int slot = fontSlotOf(vid);
        T value{};
        if (slot < 0)
            return Obsidia5::getValueExact(m_item, vid, &value, sizeof value) ? std::optional<T>(value) : std::nullopt;
        const Stored& stored = m_values[static_cast<std::size_t>(slot)];
        if (!stored.held || stored.size < sizeof(T))
            return std::nullopt;
        std::memcpy(&value, stored.bytes, sizeof value);
        return value;
    }
    kelm::String text(std::uint16_t vid) const
    {
        const int slot = fontSlotOf(vid);
        std::wstring text;
        if ((slot >= 0 && !m_values[static_cast<std::size_t>(slot)].held) || !Obsidia5::getUtf16(m_item, vid, text))
            return kelm::String();
        return kelm::String(text);
    }

private:
    struct Stored
    {
        bool held = false;
        std::uint32_t size = 0;
        std::uint8_t bytes[8] = {};
    };

    static void take(void* context, OB5_Item, std::uint16_t vid, const void* bytes, std::uint32_t size)
    {
        auto& values = *static_cast<VisitedFontValues*>(context);
        if (vid == values.m_noted && vid != 0)
            values.m_holdsNoted = true;
        const int slot = fontSlotOf(vid);
        if (slot < 0)
            return;
        Stored& stored = values.m_values[static_cast<std::size_t>(slot)];
        stored.held = true;
        stored.size = size;
        std::memcpy(stored.bytes, bytes, std::min<std::size_t>(size, sizeof stored.bytes));
    }

    OB5_Item m_item;
    std::uint16_t m_noted;
    std::array<Stored, std::size(FontVids)> m_values{};
    bool m_complete = false;
    bool m_holdsNoted = false;
};

} // namespace

kelm::GaugeFont fromItem(SetupItemAdaptor item)
{
    return readFont(item, AdaptorMissingSize);
}

kelm::GaugeFont fromSetupItem(SetupItem& item)
{
    return readFont(item, StoredMissingSize);
}

kelm::GaugeFont fromStorageItem(OB5_Item item)
{
    if (VisitedFontValues visited(item); visited.complete())
        return readFontFrom(visited, StoredMissingSize);
    ListedItemValues values(item);
    return readFont(values, StoredMissingSize);
}

StoredFont fromStorageItemHolding(OB5_Item item, std::uint16_t vid)
{
    if (VisitedFontValues visited(item, vid); visited.complete())
        return {readFontFrom(visited, StoredMissingSize), visited.holdsNoted()};
    return {fromStorageItem(item), item != nullptr && OB5_valueHandle(item, vid) != nullptr};
}

std::optional<kelm::GaugeFont> GaugeFontPropertyPolicy::parseText(const kelm::String& /*text*/) const
{
    throw kelm::InternalException(L"Unexpected GaugeFontPropertyPolicy::setStringValue");
}

kelm::Variant GaugeFontPropertyPolicy::variantOf(const kelm::GaugeFont& /*font*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Gauge Font: Property not convertable to variant"));
}

std::optional<kelm::GaugeFont> GaugeFontPropertyPolicy::parseVariant(const kelm::Variant& /*variant*/) const
{
    throw kelm::PropertyError(kelm::translate(L"Gauge Font: Property not convertable from variant"));
}
