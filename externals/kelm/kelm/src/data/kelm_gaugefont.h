// GaugeFont: a gauge's font setting (face, size, style, rendering options) and its form in
// an archive: one child element per field, most written only when they differ from their
// default, so the records of a setup's XML export stay short.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_archive.h"

#include <cstdint>

namespace kelm {

// Saving writes nothing when the value equals its default; loading reads the element when
// it is there and otherwise leaves the value.
template <class T>
bool serializeChildIfNotDefault(Archive& archive, const wchar_t* name, T& value, const T& defaultValue)
{
    if (!archive.isLoading() && value == defaultValue)
        return false;
    return archive.serializeChild(name, value);
}

struct GaugeFont
{
    // Bits of style.
    static constexpr std::uint32_t Bold = 1;
    static constexpr std::uint32_t Italic = 2;
    static constexpr std::uint32_t Underline = 4;

    // Values of antiAliasing.
    static constexpr std::int32_t AntiAliasingOff = 0;
    static constexpr std::int32_t AntiAliasingOn = 1;
    static constexpr std::int32_t AntiAliasingNotSet = 2;

    GaugeFont() = default;
    GaugeFont(const String& fontName, std::uint16_t fontSize) : name(fontName), size(fontSize) {}

    // The fields in element order, as child elements of the current element.
    void serialize(Archive& archive);

    // Every field equal, texts by length and characters; the fields are compared in their
    // order, so face name, size and style decide first.
    bool operator==(const GaugeFont& other) const = default;

    // A face to draw with at a size to draw at.
    bool isValid() const { return !name.empty() && size != 0; }
    // What the user knows the font by: an embedded face's own name when it has one, else the
    // face (or font file) name.
    const String& shownName() const;
    // "<shown name>, <size>pt" and " Bold", " Italic", " Underline", " (Cropped)" (any offset
    // or crop), " (Vector)" in that order, for the font's properties and lists.
    String displayText() const;
    // "<face name>,<size>": the plain text of the font, by which lists tell fonts apart.
    String keyText() const;

    String name;
    std::uint16_t size = 0;
    std::uint32_t style = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::int16_t cropX = 0;
    std::int16_t cropY = 0;
    std::uint8_t grayThreshold = 0;
    bool useLogFont = true;
    bool useClearType = false;
    bool embedded = false;
    std::int32_t antiAliasing = AntiAliasingNotSet;
    String embeddedDisplayName;
    std::uint16_t embeddedRefIndex = 0;
    std::uint32_t freetypeFaceIndex = 0;
};

} // namespace kelm
