/*
 * Implements the groups through which colour sources are found by index, name or colour, and the
 * process-wide registry of those groups. Searches are written once in ColourGroup on top of the
 * virtual count() and at(), so a group only has to supply these two. The system group hands out
 * sources owned elsewhere, while the palette and custom groups own theirs. In the registry the
 * three built-in groups come first, each created when first asked for, and registered groups
 * follow in the order they were added, so an index stays valid once given.
 */
#include "gui/theme/kelm_gui_wx_colourgroup.h"

#include "base/kelm_miscexceptions.h"
#include "core/kelm_slot.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelm::gui::wx {

namespace {

// One palette colour, packed as 0xRRGGBB. Its position in the table is its index in the Named
// group, so reordering entries changes indexes and also which of two equal colours is found first.
struct PaletteEntry
{
    const wchar_t* name;
    std::uint32_t rgb;
};

// The CSS3 / SVG 1.1 keyword colours without the seven spelled with grey, and the palette's
// own: DarkSeaGreen, the four Charcoals, GoldenYellow and Navyblue differ from any keyword.
constexpr std::array<PaletteEntry, 146> Palette = {{
    {L"AliceBlue", 0xF0F8FF}, {L"AntiqueWhite", 0xFAEBD7}, {L"Aqua", 0x00FFFF}, {L"Aquamarine", 0x7FFFD4},
    {L"Azure", 0xF0FFFF}, {L"Beige", 0xF5F5DC}, {L"Bisque", 0xFFE4C4}, {L"Black", 0x000000},
    {L"BlanchedAlmond", 0xFFEBCD}, {L"Blue", 0x0000FF}, {L"BlueViolet", 0x8A2BE2}, {L"Brown", 0xA52A2A},
    {L"Burlywood", 0xDEB887}, {L"CadetBlue", 0x5F9EA0}, {L"Chartreuse", 0x7FFF00}, {L"Chocolate", 0xD2691E},
    {L"Coral", 0xFF7F50}, {L"CornflowerBlue", 0x6495ED}, {L"Cornsilk", 0xFFF8DC}, {L"Crimson", 0xDC143C},
    {L"Cyan", 0x00FFFF}, {L"DarkBlue", 0x00008B}, {L"DarkCyan", 0x008B8B}, {L"DarkGoldenRod", 0xB8860B},
    {L"DarkGray", 0xA9A9A9}, {L"DarkGreen", 0x006400}, {L"DarkKhaki", 0xBDB76B}, {L"DarkMagenta", 0x8B008B},
    {L"DarkOliveGreen", 0x556B2F}, {L"DarkOrange", 0xFF8C00}, {L"DarkOrchid", 0x9932CC},
    {L"DarkRed", 0x8B0000}, {L"DarkSalmon", 0xE9967A}, {L"DarkSeaGreen", 0x8FBC8B},
    {L"DarkSlateBlue", 0x483D8B}, {L"DarkSlateGray", 0x2F4F4F}, {L"DarkTurquoise", 0x00CED1},
    {L"DarkViolet", 0x9400D3}, {L"DeepPink", 0xFF1493}, {L"DeepSkyBlue", 0x00BFFF}, {L"DimGray", 0x696969},
    {L"DodgerBlue", 0x1E90FF}, {L"FireBrick", 0xB22222}, {L"FloralWhite", 0xFFFAF0},
    {L"ForestGreen", 0x228B22}, {L"Fuchsia", 0xFF00FF}, {L"Gainsboro", 0xDCDCDC}, {L"Charcoal", 0x2C3B3E},
    {L"CharcoalDark", 0x161D1F}, {L"CharcoalMediumLight", 0x4A6368}, {L"CharcoalLight", 0x618289},
    {L"GoldenYellow", 0xFDB813}, {L"GhostWhite", 0xF8F8FF}, {L"Gold", 0xFFD700}, {L"GoldenRod", 0xDAA520},
    {L"Gray", 0x808080}, {L"Green", 0x008000}, {L"GreenYellow", 0xADFF2F}, {L"HoneyDew", 0xF0FFF0},
    {L"HotPink", 0xFF69B4}, {L"IndianRed", 0xCD5C5C}, {L"Indigo", 0x4B0082}, {L"Ivory", 0xFFFFF0},
    {L"Khaki", 0xF0E68C}, {L"Lavender", 0xE6E6FA}, {L"LavenderBlush", 0xFFF0F5}, {L"Lawngreen", 0x7CFC00},
    {L"LemonChiffon", 0xFFFACD}, {L"LightBlue", 0xADD8E6}, {L"LightCoral", 0xF08080}, {L"LightCyan", 0xE0FFFF},
    {L"LightGoldenRodYellow", 0xFAFAD2}, {L"LightGreen", 0x90EE90}, {L"LightGray", 0xD3D3D3},
    {L"LightPink", 0xFFB6C1}, {L"LightSalmon", 0xFFA07A}, {L"LightSeaGreen", 0x20B2AA},
    {L"LightSkyBlue", 0x87CEFA}, {L"LightSlateGray", 0x778899}, {L"LightSteelBlue", 0xB0C4DE},
    {L"LightYellow", 0xFFFFE0}, {L"Lime", 0x00FF00}, {L"LimeGreen", 0x32CD32}, {L"Linen", 0xFAF0E6},
    {L"Magenta", 0xFF00FF}, {L"Maroon", 0x800000}, {L"MediumAquamarine", 0x66CDAA}, {L"MediumBlue", 0x0000CD},
    {L"MediumOrchid", 0xBA55D3}, {L"MediumPurple", 0x9370DB}, {L"MediumSeaGreen", 0x3CB371},
    {L"MediumSlateBlue", 0x7B68EE}, {L"MediumSpringGreen", 0x00FA9A}, {L"MediumTurquoise", 0x48D1CC},
    {L"MediumVioletRed", 0xC71585}, {L"MidnightBlue", 0x191970}, {L"MintCream", 0xF5FFFA},
    {L"MistyRose", 0xFFE4E1}, {L"Moccasin", 0xFFE4B5}, {L"NavajoWhite", 0xFFDEAD}, {L"Navy", 0x000080},
    {L"Navyblue", 0x9FAFDF}, {L"OldLace", 0xFDF5E6}, {L"Olive", 0x808000}, {L"OliveDrab", 0x6B8E23},
    {L"Orange", 0xFFA500}, {L"OrangeRed", 0xFF4500}, {L"Orchid", 0xDA70D6}, {L"PaleGoldenRod", 0xEEE8AA},
    {L"PaleGreen", 0x98FB98}, {L"PaleTurquoise", 0xAFEEEE}, {L"PaleVioletRed", 0xDB7093},
    {L"PapayaWhip", 0xFFEFD5}, {L"PeachPuff", 0xFFDAB9}, {L"Peru", 0xCD853F}, {L"Pink", 0xFFC0CB},
    {L"Plum", 0xDDA0DD}, {L"PowderBlue", 0xB0E0E6}, {L"Purple", 0x800080}, {L"Red", 0xFF0000},
    {L"RosyBrown", 0xBC8F8F}, {L"RoyalBlue", 0x4169E1}, {L"SaddleBrown", 0x8B4513}, {L"Salmon", 0xFA8072},
    {L"SandyBrown", 0xF4A460}, {L"SeaGreen", 0x2E8B57}, {L"SeaShell", 0xFFF5EE}, {L"Sienna", 0xA0522D},
    {L"Silver", 0xC0C0C0}, {L"SkyBlue", 0x87CEEB}, {L"SlateBlue", 0x6A5ACD}, {L"SlateGray", 0x708090},
    {L"Snow", 0xFFFAFA}, {L"SpringGreen", 0x00FF7F}, {L"SteelBlue", 0x4682B4}, {L"Tan", 0xD2B48C},
    {L"Teal", 0x008080}, {L"Thistle", 0xD8BFD8}, {L"Tomato", 0xFF6347}, {L"Turquoise", 0x40E0D0},
    {L"Violet", 0xEE82EE}, {L"Wheat", 0xF5DEB3}, {L"White", 0xFFFFFF}, {L"WhiteSmoke", 0xF5F5F5},
    {L"Yellow", 0xFFFF00}, {L"YellowGreen", 0x9ACD32},
}};

// Earlier names of the palette's own colours, still found in old settings.
struct OldName
{
    // Compared exactly, letter case included, unlike the current names.
    std::wstring_view old;
    const wchar_t* current;
};
constexpr std::array<OldName, 5> OldNames = {{
    {L"KelmCharcoal", L"Charcoal"},
    {L"KelmCharcoalDark", L"CharcoalDark"},
    {L"KelmCharcoalMediumLight", L"CharcoalMediumLight"},
    {L"KelmCharcoalLight", L"CharcoalLight"},
    {L"KelmYellow", L"GoldenYellow"},
}};

} // namespace

ColourGroup::~ColourGroup() = default;

// A null source leaves just the prefix, such as "System/".
String ColourGroup::qualifiedName(const IColourSource* source) const
{
    String text = m_name;
    text += L'/';
    if (source != nullptr)
        text += source->name();
    return text;
}

// Relies on at() returning a source for each index below count(); a derived group must keep to
// that, since the result is used without a null check. The same holds for indexOfName.
int ColourGroup::indexOfColour(const Rgba& colour) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i)->colour() == colour)
            return i;
    return -1;
}

// Tries the group's own names first, so a source that really bears an old name wins over the
// translation.
int ColourGroup::indexOfName(const String& text) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i)->name().IsSameAs(text, false))
            return i;
    // All the old names begin with this prefix, so other texts need not be compared with the
    // table.
    if (!text.startsWith(L"Kelm"))
        return -1;
    // In the Named group "KelmYellow" matches no source directly, is translated to "GoldenYellow"
    // and yields that entry's index. "kelmyellow" is not translated, as this comparison is exact.
    for (const OldName& name : OldNames)
        if (text.ToStdWstring() == name.old) {
            for (int i = 0; i < count(); ++i)
                if (at(i)->name().IsSameAs(name.current, false))
                    return i;
            // The old name was recognised but this group lacks the new one. The old names are all
            // different, so searching on would find nothing.
            return -1;
        }
    return -1;
}

IColourSource* ColourGroup::findSource(const String& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? at(index) : nullptr;
}

ColourGroupSystem::ColourGroupSystem() : ColourGroup(L"System")
{
    // The sources exist before the group, so they outlive it at exit.
    systemColourSource(0);
}

int ColourGroupSystem::count() const
{
    return SystemColourCount;
}

// Makes no range check of its own; the index goes to systemColourSource as it is.
IColourSource* ColourGroupSystem::at(int index) const
{
    return systemColourSource(index);
}

// Does not compare old and new colours: each source is told, whether or not its own value has
// changed.
void ColourGroupSystem::notifyAll()
{
    for (int i = 0; i < SystemColourCount; ++i)
        systemColourSource(i)->notifyColourChanged();
}

SignalConnectionTemporary ColourGroupSystem::connectColourChangeSignal(const Signal<>& signal)
{
    return signal.connectN(this, &ColourGroupSystem::notifyAll, Arity<0>{});
}

ColourGroupStatic::ColourGroupStatic() : ColourGroup(L"Named")
{
    // The table's size is known, so the vector needs to allocate only once.
    m_sources.reserve(Palette.size());
    for (const PaletteEntry& entry : Palette) {
        // The casts keep the lowest eight bits of each shifted value. Coral, 0xFF7F50, gives 0xFF,
        // then 0xFF7F cut to 0x7F, then 0x50. The fourth byte is 255 for the whole palette.
        const Rgba colour{static_cast<unsigned char>(entry.rgb >> 16), static_cast<unsigned char>(entry.rgb >> 8),
                          static_cast<unsigned char>(entry.rgb), 255};
        m_sources.push_back(std::make_unique<ColourSourceStatic>(colour, entry.name));
    }
}

// Defined here because the header only declares ColourSourceStatic, and unique_ptr needs the
// complete type to delete it.
ColourGroupStatic::~ColourGroupStatic() = default;

int ColourGroupStatic::count() const
{
    return static_cast<int>(m_sources.size());
}

IColourSource* ColourGroupStatic::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_sources[static_cast<std::size_t>(index)].get();
}

ColourGroupCustomBase::ColourGroupCustomBase(const String& name) : ColourGroup(name)
{
}

// The explicit loop is needed for the order: std::vector does not promise in which order it
// destroys its elements.
ColourGroupCustomBase::~ColourGroupCustomBase()
{
    // Newest first, so a source that follows an earlier one of the group hands its followers
    // on before that one goes.
    while (!m_sources.empty())
        m_sources.pop_back();
}

// Names and colours are not checked for duplicates; the searches return the source added first.
// Sources are only ever appended, so existing indexes stay the same.
void ColourGroupCustomBase::add(std::unique_ptr<ColourSourceCustomBase> source)
{
    if (!source)
        throw InternalException(L"Null pointer in 'push_back()'");
    m_sources.push_back(std::move(source));
}

int ColourGroupCustomBase::count() const
{
    return static_cast<int>(m_sources.size());
}

IColourSource* ColourGroupCustomBase::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_sources[static_cast<std::size_t>(index)].get();
}

// Like the two accessors below, builds its group on the first call and returns the same object
// from then on.
ColourGroupSystem& systemColourGroup()
{
    static ColourGroupSystem group;
    return group;
}

ColourGroupStatic& staticColourGroup()
{
    static ColourGroupStatic group;
    return group;
}

ColourGroupPreferences& preferencesColourGroup()
{
    static ColourGroupPreferences group;
    return group;
}

namespace {

// Has to match the cases in colourGroupAt: it is also the registry index of the first registered
// group.
constexpr int BuiltInGroupCount = 3;

// Holds only the registered groups; the built-in ones are separate static objects and are never
// stored here.
std::vector<std::unique_ptr<ColourGroup>>& registeredColourGroups()
{
    static std::vector<std::unique_ptr<ColourGroup>> groups;
    return groups;
}

} // namespace

int colourGroupCount()
{
    return BuiltInGroupCount + static_cast<int>(registeredColourGroups().size());
}

// Built-in groups are answered by the switch, which creates them if necessary. Index 3 is the
// first registered group, element 0 of the vector.
ColourGroup* colourGroupAt(int index)
{
    switch (index) {
    case 0: return &systemColourGroup();
    case 1: return &staticColourGroup();
    case 2: return &preferencesColourGroup();
    default: break;
    }
    const auto& groups = registeredColourGroups();
    // Since 0 to 2 have already returned, only negative indexes meet the first condition.
    if (index < BuiltInGroupCount || index >= colourGroupCount())
        return nullptr;
    return groups[static_cast<std::size_t>(index - BuiltInGroupCount)].get();
}

// The names of the built-in groups count as taken too, so a group called "system" is refused. A
// refused group is deleted when the parameter goes out of scope.
int registerColourGroup(std::unique_ptr<ColourGroup> group)
{
    if (!group || findColourGroup(group->name()) >= 0)
        return -1;
    registeredColourGroups().push_back(std::move(group));
    // The new group is the last one, so the first successful registration returns 3.
    return colourGroupCount() - 1;
}

// Asks for each group in turn, so a search without a match creates all three built-in groups as a
// side effect.
int findColourGroup(const String& name)
{
    for (int i = 0; i < colourGroupCount(); ++i)
        if (colourGroupAt(i)->name().IsSameAs(name, false))
            return i;
    return -1;
}

// Where two names share a colour, the earlier table entry is returned: 0x00FFFF gives Aqua, not
// Cyan. Because palette colours have 255 as their fourth byte, a colour with any other value there
// gets the invalid source.
IColourSource* namedSourceFor(const Rgba& colour)
{
    const ColourGroupStatic& group = staticColourGroup();
    const int index = group.indexOfColour(colour);
    return index >= 0 ? group.at(index) : invalidColourSource();
}

} // namespace kelm::gui::wx
