#include "fonts/setup_gaugefontvalues.h"

#include "storage_ids.h"

#include <cstdint>
#include <string>
#include <variant>

namespace {

using kelm::GaugeFont;

// What one value of the item becomes: deleted, a number of the rule's width, or a text.
using FontValue = std::variant<std::monostate, std::uint32_t, kelm::String>;

constexpr std::uint8_t TextWidth = 0;

struct FontValueRule
{
    std::uint16_t vid;
    std::uint8_t width;   // bytes of a number; TextWidth for a UTF-16 text
    FontValue (*value)(const GaugeFont& font);
};

FontValue unlessZero(std::uint32_t number)
{
    return number == 0 ? FontValue{} : FontValue{number};
}

// Signed 16-bit fields are stored as their two bytes.
std::uint32_t bits16(std::int16_t number)
{
    return static_cast<std::uint16_t>(number);
}

// The write order of the values, which the stored value order follows.
constexpr FontValueRule FontValueRules[] = {
    {VID_FONT, TextWidth, [](const GaugeFont& f) { return FontValue{f.name}; }},
    {VID_FONT_POINT_SIZE, 2, [](const GaugeFont& f) { return FontValue{std::uint32_t{f.size}}; }},
    {VID_FONT_STYLE, 4, [](const GaugeFont& f) { return unlessZero(f.style); }},
    {VID_FONT_OFFSET_X, 2, [](const GaugeFont& f) { return unlessZero(bits16(f.offsetX)); }},
    {VID_FONT_OFFSET_Y, 2, [](const GaugeFont& f) { return unlessZero(bits16(f.offsetY)); }},
    {VID_FONT_CROP_X, 2, [](const GaugeFont& f) { return unlessZero(bits16(f.cropX)); }},
    {VID_FONT_CROP_Y, 2, [](const GaugeFont& f) { return unlessZero(bits16(f.cropY)); }},
    {VID_FONT_GRAY_THRESHOLD, 1, [](const GaugeFont& f) { return unlessZero(f.grayThreshold); }},
    // Legacy mapping is the default and leaves no value; only "off" is stored.
    {VID_FONT_USE_LOGFONT, 1, [](const GaugeFont& f) { return f.useLogFont ? FontValue{} : FontValue{0u}; }},
    {VID_ANTI_ALIASED_FONT, 1, [](const GaugeFont& f) { return f.embedded ? FontValue{1u} : FontValue{}; }},
    {VID_FONT_DISPLAY_NAME, TextWidth,
     [](const GaugeFont& f) { return f.embedded ? FontValue{f.embeddedDisplayName} : FontValue{}; }},
    {VID_FONT_REF_INDEX, 2,
     [](const GaugeFont& f) { return f.embedded ? FontValue{std::uint32_t{f.embeddedRefIndex}} : FontValue{}; }},
    {VID_FONT_FREETYPE_FACE_INDEX, 4,
     [](const GaugeFont& f) { return f.embedded ? FontValue{f.freetypeFaceIndex} : FontValue{}; }},
    {VID_FONT_CLEARTYPE, 1, [](const GaugeFont& f) { return f.useClearType ? FontValue{1u} : FontValue{}; }},
    // "Not set" leaves the choice to the display and is stored as no value at all.
    {VID_ENABLE_AA_FONT, 1,
     [](const GaugeFont& f) {
         return f.antiAliasing == GaugeFont::AntiAliasingNotSet ? FontValue{}
                                                                : FontValue{f.antiAliasing != 0 ? 1u : 0u};
     }},
};

// Sink supplies remove(vid), number(vid, width, value) and text(vid, wide text).
template <class Sink>
void writeFontValues(const GaugeFont& font, Sink&& sink)
{
    for (const FontValueRule& rule : FontValueRules) {
        const FontValue value = rule.value(font);
        if (const auto* number = std::get_if<std::uint32_t>(&value))
            sink.number(rule.vid, rule.width, *number);
        else if (const auto* text = std::get_if<kelm::String>(&value))
            sink.text(rule.vid, text->ToStdWstring());
        else
            sink.remove(rule.vid);
    }
}

struct ValueInterfaceSink
{
    ValueInterface& item;

    void remove(std::uint16_t vid) { item.deleteValue(vid); }
    void text(std::uint16_t vid, const std::wstring& text) { item.setUtf16(vid, text.c_str()); }
    void number(std::uint16_t vid, std::uint8_t width, std::uint32_t value)
    {
        if (width == 1)
            item.insertValueT(vid, static_cast<std::uint8_t>(value));
        else if (width == 2)
            item.insertValueT(vid, static_cast<std::uint16_t>(value));
        else
            item.insertValueT(vid, value);
    }
};

struct StorageItemSink
{
    OB5_Item item;

    void remove(std::uint16_t vid) { OB5_deleteValue(item, vid); }
    void text(std::uint16_t vid, const std::wstring& text) { OB5_setUtf16(item, vid, text.c_str()); }
    void number(std::uint16_t vid, std::uint8_t width, std::uint32_t value)
    {
        if (width == 1) {
            const auto byte = static_cast<std::uint8_t>(value);
            OB5_setValue(item, vid, &byte, 1);
        } else if (width == 2) {
            const auto word = static_cast<std::uint16_t>(value);
            OB5_setValue(item, vid, &word, 2);
        } else {
            OB5_setValue(item, vid, &value, 4);
        }
    }
};

} // namespace

void toItem(const kelm::GaugeFont& font, ValueInterface& item)
{
    writeFontValues(font, ValueInterfaceSink{item});
}

void toStorageItem(const kelm::GaugeFont& font, OB5_Item item)
{
    writeFontValues(font, StorageItemSink{item});
}
