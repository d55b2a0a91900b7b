#include "fonts/setup_fonts.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstdint>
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

bool readFlag(ValueInterface& item, std::uint16_t vid, bool absent)
{
    const std::optional<std::uint8_t> byte = readNumber<std::uint8_t>(item, vid);
    return byte ? *byte != 0 : absent;
}

GaugeFont readFont(ValueInterface& item, std::uint16_t missingSize)
{
    GaugeFont font;
    font.name = item.getString(VID_FONT);
    font.size = readNumber<std::uint16_t>(item, VID_FONT_POINT_SIZE).value_or(missingSize);
    font.style = readNumber<std::uint32_t>(item, VID_FONT_STYLE).value_or(0);
    font.offsetX = readNumber<std::int16_t>(item, VID_FONT_OFFSET_X).value_or(0);
    font.offsetY = readNumber<std::int16_t>(item, VID_FONT_OFFSET_Y).value_or(0);
    font.cropX = readNumber<std::int16_t>(item, VID_FONT_CROP_X).value_or(0);
    font.cropY = readNumber<std::int16_t>(item, VID_FONT_CROP_Y).value_or(0);
    font.grayThreshold = readNumber<std::uint8_t>(item, VID_FONT_GRAY_THRESHOLD).value_or(0);
    font.useLogFont = readFlag(item, VID_FONT_USE_LOGFONT, true);
    font.useClearType = readFlag(item, VID_FONT_CLEARTYPE, false);
    font.embedded = readFlag(item, VID_ANTI_ALIASED_FONT, false);
    if (const std::optional<std::uint8_t> aa = readNumber<std::uint8_t>(item, VID_ENABLE_AA_FONT))
        font.antiAliasing = *aa != 0 ? GaugeFont::AntiAliasingOn : GaugeFont::AntiAliasingOff;
    else
        font.antiAliasing = GaugeFont::AntiAliasingNotSet;
    font.embeddedDisplayName = item.getString(VID_FONT_DISPLAY_NAME);
    font.embeddedRefIndex = readNumber<std::uint16_t>(item, VID_FONT_REF_INDEX).value_or(0);
    font.freetypeFaceIndex = readNumber<std::uint32_t>(item, VID_FONT_FREETYPE_FACE_INDEX).value_or(0);
    return font;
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
    ListedItemValues values(item);
    return readFont(values, StoredMissingSize);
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
