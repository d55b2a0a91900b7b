#include "data/kelm_gaugefont.h"

#include "base/kelm_stringarg.h"

namespace kelm {

const String& GaugeFont::shownName() const
{
    return embedded && !embeddedDisplayName.empty() ? embeddedDisplayName : name;
}

String GaugeFont::displayText() const
{
    String text = translate(L"%0, %1pt").arg(shownName()).arg(size);
    if ((style & Bold) != 0)
        text += translate(L" Bold");
    if ((style & Italic) != 0)
        text += translate(L" Italic");
    if ((style & Underline) != 0)
        text += translate(L" Underline");
    if (offsetX != 0 || offsetY != 0 || cropX != 0 || cropY != 0)
        text += translate(L" (Cropped)");
    if (embedded)
        text += translate(L" (Vector)");
    return text;
}

String GaugeFont::keyText() const
{
    return name + L',' + String::number(size);
}

void GaugeFont::serialize(Archive& archive)
{
    archive.serializeChild(L"name", name);
    archive.serializeChild(L"size", size);

    bool bold = (style & Bold) != 0;
    bool italic = (style & Italic) != 0;
    bool underline = (style & Underline) != 0;
    serializeChildIfNotDefault(archive, L"bold", bold, false);
    serializeChildIfNotDefault(archive, L"italic", italic, false);
    serializeChildIfNotDefault(archive, L"underline", underline, false);
    if (archive.isLoading())
        style = (bold ? Bold : 0) | (italic ? Italic : 0) | (underline ? Underline : 0);

    const std::int16_t zero = 0;
    serializeChildIfNotDefault(archive, L"offset_x", offsetX, zero);
    serializeChildIfNotDefault(archive, L"offset_y", offsetY, zero);
    serializeChildIfNotDefault(archive, L"crop_x", cropX, zero);
    serializeChildIfNotDefault(archive, L"crop_y", cropY, zero);
    serializeChildIfNotDefault(archive, L"gray_threshold", grayThreshold, std::uint8_t{0});
    serializeChildIfNotDefault(archive, L"use_logfont", useLogFont, true);
    serializeChildIfNotDefault(archive, L"use_cleartype", useClearType, false);
    serializeChildIfNotDefault(archive, L"embedded", embedded, false);
    serializeChildIfNotDefault(archive, L"embedded_display_name", embeddedDisplayName, String());
    serializeChildIfNotDefault(archive, L"embedded_ref_index", embeddedRefIndex, std::uint16_t{0});
    serializeChildIfNotDefault(archive, L"freetype_face_index", freetypeFaceIndex, std::uint32_t{0});

    // Tri-state in memory, a bool in the archive: absent means not set.
    if (archive.isLoading()) {
        bool on = false;
        antiAliasing = archive.serializeChild(L"enable_font_aa", on) ? (on ? AntiAliasingOn : AntiAliasingOff)
                                                                      : AntiAliasingNotSet;
    } else if (antiAliasing == AntiAliasingOff || antiAliasing == AntiAliasingOn) {
        bool on = antiAliasing == AntiAliasingOn;
        archive.serializeChild(L"enable_font_aa", on);
    }
}

} // namespace kelm
