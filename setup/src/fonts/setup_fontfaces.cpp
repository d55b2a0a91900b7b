#include "fonts/setup_fontfaces.h"

#include "fonts/setup_freetype.h"

#include <algorithm>
#include <set>


namespace {

std::string textOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

FreeTypeFaceEntry entryOf(const FT_FaceRec_& face, std::uint16_t faceIndex, std::uint16_t instanceIndex)
{
    return {faceIndex, instanceIndex, textOf(face.family_name), textOf(face.style_name)};
}

bool contains(const std::vector<kelm::String>& names, const kelm::String& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The words between blanks; runs of blanks separate no empty words.
std::vector<std::string> blankSeparatedWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

} // namespace

std::vector<FreeTypeFaceEntry> listFreeTypeFaces(const FreeTypeLibrary& library, std::span<const std::uint8_t> file)
{
    std::vector<FreeTypeFaceEntry> faces;
    const FreeTypeFacePtr first = openFreeTypeFace(library, file, 0);
    if (!first)
        return faces;
    // Face and instance indexes share FreeType's 32-bit index, 16 bits each.
    const auto faceCount = static_cast<std::uint16_t>(std::clamp<FT_Long>(first->num_faces, 0, 0xFFFF));
    for (std::uint16_t faceIndex = 0; faceIndex < faceCount; ++faceIndex) {
        const FreeTypeFacePtr face = faceIndex == 0 ? nullptr : openFreeTypeFace(library, file, faceIndex);
        const FT_FaceRec_* current = faceIndex == 0 ? first.get() : face.get();
        if (!current)
            continue;
        faces.push_back(entryOf(*current, faceIndex, 0));
        const auto instances = static_cast<std::uint16_t>(std::clamp<FT_Long>(current->style_flags >> 16, 0, 0x7FFF));
        for (std::uint16_t instance = 1; instance <= instances; ++instance) {
            const FT_Long index = (static_cast<FT_Long>(instance) << 16) | faceIndex;
            if (const FreeTypeFacePtr named = openFreeTypeFace(library, file, index))
                faces.push_back(entryOf(*named, faceIndex, instance));
        }
    }
    return faces;
}

std::vector<kelm::String> listWindowsFaceNames(const FreeTypeLibrary& library, std::span<const std::uint8_t> file)
{
    std::vector<kelm::String> names;
    const FreeTypeFacePtr first = openFreeTypeFace(library, file, 0);
    if (!first)
        return names;
    const auto faceCount = static_cast<std::uint16_t>(std::clamp<FT_Long>(first->num_faces, 0, 0xFFFF));
    for (std::uint16_t faceIndex = 0; faceIndex < faceCount; ++faceIndex) {
        const FreeTypeFacePtr face = faceIndex == 0 ? nullptr : openFreeTypeFace(library, file, faceIndex);
        FT_Face current = faceIndex == 0 ? first.get() : face.get();
        if (!current || !FT_IS_SFNT(current))
            continue;
        const FT_UInt count = FT_Get_Sfnt_Name_Count(current);
        for (FT_UInt index = 0; index < count; ++index) {
            FT_SfntName record{};
            if (FT_Get_Sfnt_Name(current, index, &record) != 0 || record.platform_id != NamePlatformWindows
                || record.name_id != NameIdFamily)
                continue;
            std::optional<kelm::String> name = sfntNameText(record);
            if (name && !name->empty() && !contains(names, *name))
                names.push_back(std::move(*name));
        }
    }
    return names;
}

std::uint32_t freeTypeFaceCount(std::span<const std::uint8_t> file)
{
    const FreeTypeLibrary library;
    const FreeTypeFacePtr face = openFreeTypeFace(library, file, -1);
    return face ? static_cast<std::uint32_t>(std::max<FT_Long>(face->num_faces, 0)) : 0;
}

std::vector<FontFaceRow> fontFaceRows(const std::vector<FreeTypeFaceEntry>& faces,
                                      const std::vector<kelm::String>& windowsNames)
{
    std::vector<FontFaceRow> rows;
    std::set<std::string> handled;
    for (const FreeTypeFaceEntry& face : faces) {
        const std::string key = face.family + " " + face.style;
        if (!handled.insert(key).second)
            continue;
        FontFaceRow row;
        row.name = kelm::String::fromUtf8(key);
        row.family = face.family;
        row.style = face.style;
        row.faceIndex = face.faceIndex;
        row.variationIndex = face.instanceIndex;
        row.freeTypeFaceIndex = (static_cast<std::uint32_t>(face.instanceIndex) << 16) | face.faceIndex;
        if (contains(windowsNames, row.name)) {
            row.windowsName = row.name;
        } else {
            std::string candidate = face.family;
            for (const std::string& word : blankSeparatedWords(face.style)) {
                if (word == "Italic")
                    row.styleBits |= FontStyleItalic;
                else if (word == "Bold")
                    row.styleBits |= FontStyleBold;
                else
                    candidate += " " + word;
            }
            const kelm::String candidateName = kelm::String::fromUtf8(candidate);
            row.windowsName = contains(windowsNames, candidateName) ? candidateName : kelm::String::fromUtf8(face.family);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
