/*
 * Checks the tables that give enum values their stored names, and the archive code that writes and
 * reads those names. Tables are reached through EnumNameTable's instance(), and the helpers read
 * one in sorted order, in the order of its entries, or by single names. Another helper sends a
 * value through an XML archive and back, so that text and value can be checked together. The last
 * test also relies on state that outlives it: yesNoText keeps the text of its first use, so its
 * first call with true has to happen while that test's hook is active.
 */
#include "model/kelm_enumnames.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveconvert.h"
#include "test_texthook.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::EnumNameTable;
using kelm::String;
using testsupport::BracketingTextHook;

namespace {

// Names as byName() walks them, which the tests expect sorted by text and not by value:
// YesNoDefault gives Default, No, Yes here but Default, Yes, No from added().
template <class E>
std::vector<std::string> listed()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : EnumNameTable<E>::instance().byName())
        names.push_back(name.toUtf8());
    return names;
}

// Names in the order of entries(). Each name is also looked up again, so a name entered twice with
// different values fails here, since one lookup cannot answer both.
template <class E>
std::vector<std::string> added()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : EnumNameTable<E>::instance().entries()) {
        names.push_back(name.toUtf8());
        EXPECT_EQ(EnumNameTable<E>::instance().valueOf(name), value);
    }
    return names;
}

using Names = std::vector<std::string>;

// valueOf's two forms agree: (found, value as a number).
template <class E>
std::pair<bool, long long> lookUp(const wchar_t* name)
{
    const auto& table = EnumNameTable<E>::instance();
    // 99 is none of the numbers the tests expect. A lookup that fails without writing the default
    // would leave it in place and be caught by the comparison with the other form.
    E value = static_cast<E>(99);
    const bool found = table.valueOf(String(name), value);
    EXPECT_EQ(value, table.valueOf(String(name))) << String(name).toUtf8();
    return {found, static_cast<long long>(value)};
}

// The value written as the "v" element of an XML archive, and the value read back from it.
template <class E>
std::pair<std::string, E> throughXml(E value)
{
    kelm::ArchiveXmlDoc out(kelm::Archive::Save);
    // The tests search the text for runs such as "<v>Rising Edge</v>", so the writer must not
    // break lines.
    out.setNewlines(false);
    out.beginElement(L"v");
    kelm::serializeEnumByName(out, value);
    out.endElement();
    std::string text;
    out.toUtf8(text);

    // The same serializeEnumByName call now reads, because the archive was opened for Load. The
    // element has to be entered and left just as in writing.
    kelm::ArchiveXmlDoc in(kelm::Archive::Load);
    in.parse(text.data(), text.data() + text.size());
    // Starts at 99 so that a load which leaves the value alone does not pass for one that read it.
    E back = static_cast<E>(99);
    in.beginElement(L"v");
    kelm::serializeEnumByName(in, back);
    in.endElement();
    return {text, back};
}

} // namespace

TEST(EnumNames, TablesHoldTheirNamesInOrderWithTheirDefaults)
{
    using kelm::ShapeGaugeThickness;
    const auto& thickness = EnumNameTable<ShapeGaugeThickness>::instance();
    EXPECT_EQ(thickness.valueOf(L"thick"), ShapeGaugeThickness::Thick);
    // An unknown name and an empty one both give the default, here Thick.
    EXPECT_EQ(thickness.valueOf(L"medium"), ShapeGaugeThickness::Thick);
    EXPECT_EQ(thickness.valueOf(L""), ShapeGaugeThickness::Thick);
    EXPECT_EQ(listed<ShapeGaugeThickness>(), (Names{"Thick", "Thin"}));

    const auto& comparison = EnumNameTable<kelm::EID_cid_enum>::instance();
    // EID_cid_none has no name of its own. An empty name reads as EID_cid_less, the default, so
    // this value does not survive being stored by name.
    EXPECT_EQ(comparison.nameOf(kelm::EID_cid_none), L"");
    EXPECT_EQ(comparison.valueOf(L"between"), kelm::EID_cid_less);
    EXPECT_EQ(listed<kelm::EID_cid_enum>(), (Names{"<", "<=", "<>", "=", ">", ">="}));

    EXPECT_EQ(listed<kelm::Direction>(), (Names{"Down", "Left", "Right", "Up"}));
    // A number without an entry gives an empty name and not an error.
    EXPECT_EQ(EnumNameTable<kelm::CrossHairType>::instance().nameOf(static_cast<kelm::CrossHairType>(12)), L"");
    EXPECT_EQ(listed<kelm::CrossHairType>(), (Names{"Circle", "Corners", "Diamond", "Open Plus", "Plus", "Round Block",
                                                    "Square", "Square Block", "Target", "Times"}));
    EXPECT_EQ(listed<kelm::FilterResetTrigger>(),
              (Names{"Any Edge", "Falling Edge", "Level: OFF", "Level: ON", "Rising Edge"}));
    EXPECT_EQ(listed<kelm::GaugeJustify>(), (Names{"Centre", "Left", "Right"}));

    EXPECT_EQ(added<kelm::YesNoDefault>(), (Names{"Default", "Yes", "No"}));
    EXPECT_EQ(listed<kelm::YesNoDefault>(), (Names{"Default", "No", "Yes"}));
    EXPECT_EQ(EnumNameTable<kelm::YesNoDefault>::instance().defaultValue(), kelm::YesNoDefault::Default);
    EXPECT_EQ(added<kelm::BitGaugeDirection>(), (Names{"Pos 0 Left", "Pos 0 Right", "Pos 0 Top", "Pos 0 Bottom"}));
    EXPECT_EQ(added<kelm::GaugeDirection>(), (Names{"Right", "Left", "Up", "Down", "Flip X", "Flip Y", "Rotate CW",
                                                    "Rotate CCW", "Rotate 180"}));
    EXPECT_EQ(added<kelm::CanMultiplexMode>(), (Names{"Off", "Multiplexor", "Index"}));
    EXPECT_EQ(added<kelm::ValueColourMode>(), (Names{"Normal", "Limit", "Logic", "Direct"}));
    EXPECT_EQ(EnumNameTable<kelm::ValueColourMode>::instance().nameOf(static_cast<kelm::ValueColourMode>(4)), L"");
    EXPECT_EQ(added<kelm::DockedWindowAttributes>(),
              (Names{"DockedWindowAttributesNone", "DockedWindowNonDestructiveClose"}));
    // Pins the width of the underlying types: changing one fails here even when all names still
    // match.
    EXPECT_EQ(sizeof(kelm::Direction), 1u);
    EXPECT_EQ(sizeof(kelm::BitGaugeDirection), 1u);
    EXPECT_EQ(sizeof(kelm::FilterResetTrigger), 2u);
}

TEST(EnumNames, TheTablesOfColourMapsAndDocking)
{
    // Order matters beyond looks: SharedPreset is the fifteenth name, and
    // ValueOfTellsWhetherTheNameIsKnown expects it to be 14.
    EXPECT_EQ(added<kelm::ColourMapPresetId>(),
              (Names{"None", "Colour5", "Colour7", "Monochrome", "BlueRed", "BlackCyanWhite", "DeepSea", "ColourSpectrum",
                     "Incandescent", "HeatedMetal", "Sunrise", "SteppedColours", "VisibleSpectrum", "Custom",
                     "SharedPreset"}));
    EXPECT_EQ(added<kelm::DockedWindowState>(), (Names{"Docked", "Dragging", "Floating", "Hidden", "AutoHide"}));
    EXPECT_EQ(added<kelm::DockSplitOrientation>(), (Names{"None", "Vertical", "Horizontal"}));

    // A value without a name is written as an empty element, which reads as the default.
    const auto [text, back] = throughXml(static_cast<kelm::DockedWindowState>(7));
    EXPECT_NE(text.find("<v></v>"), std::string::npos) << text;
    // Value 7 had no name, so the trip ends at the default and not at 7.
    EXPECT_EQ(back, kelm::DockedWindowState::Docked);
    EXPECT_EQ(throughXml(kelm::DockSplitOrientation::Horizontal).second, kelm::DockSplitOrientation::Horizontal);

    // A preset's name the table does not know reads as the table's default preset.
    EXPECT_EQ(throughXml(kelm::ColourMapPresetId::HeatedMetal).second, kelm::ColourMapPresetId::HeatedMetal);
    kelm::ArchiveXmlDoc in(kelm::Archive::Load);
    const std::string unknown = "<v>Plasma</v>";
    in.parse(unknown.data(), unknown.data() + unknown.size());
    // Starts from a preset other than the default, so the check below shows that loading an
    // unknown name overwrites the value instead of keeping it.
    auto preset = kelm::ColourMapPresetId::Sunrise;
    in.beginElement(L"v");
    kelm::serializeEnumByName(in, preset);
    in.endElement();
    EXPECT_EQ(preset, EnumNameTable<kelm::ColourMapPresetId>::instance().defaultValue());
}

TEST(EnumNames, TagFilterModeDefaultsToAny)
{
    using Found = std::pair<bool, long long>;
    EXPECT_EQ(added<kelm::TagFilterMode>(), (Names{"Any", "All"}));
    // Case is ignored in lookups, though the table stores "All".
    EXPECT_EQ(lookUp<kelm::TagFilterMode>(L"ALL"), Found(true, 1));
    EXPECT_EQ(lookUp<kelm::TagFilterMode>(L"Both"), Found(false, 0));
    EXPECT_EQ(throughXml(kelm::TagFilterMode::All).second, kelm::TagFilterMode::All);
}

TEST(EnumNames, ValueOfTellsWhetherTheNameIsKnown)
{
    using Found = std::pair<bool, long long>;
    // Unknown and empty names give each table's default.
    EXPECT_EQ(lookUp<kelm::EID_cid_enum>(L""), Found(false, 1));
    // The default of this table is 1, not 0, so a failed lookup cannot be told by a zero.
    EXPECT_EQ(lookUp<kelm::EID_cid_enum>(L"><"), Found(false, 1));
    EXPECT_EQ(lookUp<kelm::EID_cid_enum>(L"<>"), Found(true, 4));
    EXPECT_EQ(lookUp<kelm::YesNoDefault>(L""), Found(false, 2));
    EXPECT_EQ(lookUp<kelm::YesNoDefault>(L"nO"), Found(true, 0));
    // Found with value 0, while "Level:OFF" below also gives 0 but is not found: the bool is what
    // tells the two apart.
    EXPECT_EQ(lookUp<kelm::FilterResetTrigger>(L"rising edge"), Found(true, 0));
    EXPECT_EQ(lookUp<kelm::FilterResetTrigger>(L"LEVEL: OFF"), Found(true, 3));
    // Spaces count, unlike case: without the one after the colon the name is unknown. The trailing
    // space in "horizontal " has the same effect.
    EXPECT_EQ(lookUp<kelm::FilterResetTrigger>(L"Level:OFF"), Found(false, 0));
    EXPECT_EQ(lookUp<kelm::ColourMapPresetId>(L"sharedpreset"), Found(true, 14));
    EXPECT_EQ(lookUp<kelm::ColourMapPresetId>(L"Shared Preset"), Found(false, 0));
    EXPECT_EQ(lookUp<kelm::DockedWindowState>(L"AUTOHIDE"), Found(true, 4));
    EXPECT_EQ(lookUp<kelm::DockSplitOrientation>(L"horizontal "), Found(false, 0));
}

TEST(EnumNames, ResetTriggersAreStoredUntranslatedAndYesNoIsTranslatedOnce)
{
    using kelm::FilterResetTrigger;
    {
        // The table may be made while a language is active: archives still get the stored names.
        const BracketingTextHook hook;
        EXPECT_EQ(EnumNameTable<FilterResetTrigger>::instance().nameOf(FilterResetTrigger::LevelOn), L"Level: ON");
        const auto [text, back] = throughXml(FilterResetTrigger::RisingEdge);
        EXPECT_NE(text.find("<v>Rising Edge</v>"), std::string::npos) << text;
        EXPECT_EQ(back, FilterResetTrigger::RisingEdge);
        EXPECT_EQ(throughXml(FilterResetTrigger::AnyEdge).second, FilterResetTrigger::AnyEdge);

        // Has to be the first call with true in the whole process. An earlier one without the hook
        // would have kept a plain "Yes".
        EXPECT_EQ(kelm::yesNoText(true), L"[Yes]");
    }
    // Kept from the first use: a later hook (here none) changes nothing.
    EXPECT_EQ(kelm::yesNoText(true), L"[Yes]");
    // The two texts are kept separately: "No" is first asked for after the hook is gone and so
    // comes without brackets.
    EXPECT_EQ(kelm::yesNoText(false), L"No");
}
