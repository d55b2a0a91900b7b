// Colour maps in setup items: a user's map with its reference to a colour gradient item, the
// shared presets, their XML element, the bare storage forms and the property.
#include "support/test_setupfixture.h"

#include "document/setup_colourmap.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_propertyaccessor.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using setuptest::RecordingListener;

namespace {

// The number that ties an item to its colour gradient. The same number finds the record through
// findAttribute, follows it through getReference, and stands in VID_RID of the bare record.
constexpr std::uint16_t Ref65 = ColourMap::GradientReference;

// The default range is that of a fresh map, so a map made without a range compares equal to one
// read from an item that stores none.
ColourMap custom(std::initializer_list<ColourMapBreakpoint> points, double start = 0.0, double end = 100.0)
{
    ColourMap map;
    for (const ColourMapBreakpoint& point : points)
        map.insertBreakpoint(point);
    map.start = start;
    map.end = end;
    return map;
}

ColourMap styled(std::int32_t style)
{
    ColourMap map;
    map.setStyle(style);
    return map;
}

} // namespace

// The fixture's setup item holds the default gradient (predefined) and the preset "Heat";
// channel A uses colour maps.
class ColourMapItemTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        // The default gradient goes first and "Heat" second, which fixes their indices at 0 and 1;
        // the presets test later finds an appended one at 2. The predefined mark is what keeps
        // this one out of the written presets.
        m_default = setupItem()->appendChild(TID_COLOUR_GRADIENT);
        m_default->setString(VID_NAME, L"Colour Map Operation");
        m_default->insertValueT(VID_PREDEFINED, std::uint8_t{1});
        m_heat = setupItem()->appendChild(TID_COLOUR_GRADIENT);
        m_heat->setString(VID_NAME, L"Heat");
        heatMap().writeAsPreset(*m_heat);
        // The second gauge has no children of its own, so the breakpoint counts in the tests come
        // from the colour map alone.
        m_user = channel(1);
    }

    // The range 20 to 120 differs from the default 0 to 100 at both ends, so a test can tell
    // whether a range came from the preset. The colours are opaque because an item could not give
    // another alpha back.
    static ColourMap heatMap() { return custom({{{0, 0, 0, 255}, 0.0}, {{255, 64, 0, 255}, 1.0}}, 20.0, 120.0); }

    // Reads into a fresh map each time, so nothing from an earlier reading can stand in for a
    // value the item lacks.
    ColourMap read(SetupItem& item)
    {
        ColourMap map;
        map.readFromItem(item);
        return map;
    }

    // Events are held back until they are flushed, so counting without the flush could report zero
    // for a real change. The number is the total since the list was last cleared, and it grows
    // only while m_heard is registered with an item.
    std::size_t changesOfUser()
    {
        model().flushNodeEvents();
        return m_heard.heard.size();
    }

    kelm::RCPtr<SetupItemImpl> m_default;
    kelm::RCPtr<SetupItemImpl> m_heat;
    kelm::RCPtr<SetupItemImpl> m_user;
    RecordingListener m_heard;
};

TEST_F(ColourMapItemTest, AnItemWithoutAStyleReadsAsFiveColour)
{
    const ColourMap map = read(*m_user);
    // A missing style is not the same as None: a fresh ColourMap has style None, but an item that
    // never stored a style reads as Colour5 with its list and the default range.
    EXPECT_EQ(map, styled(ColourMap::Colour5));
    EXPECT_EQ(map.start, 0.0);
    EXPECT_EQ(map.end, 100.0);
}

TEST_F(ColourMapItemTest, CustomMapRoundTripsAsOpaqueColours)
{
    const ColourMap map = custom({{{10, 20, 30, 128}, 0.1}, {{40, 50, 60, 255}, 0.1}, {{1, 2, 3, 255}, 0.9}}, -5, 5);
    map.writeToItem(*m_user);
    EXPECT_EQ(m_user->childCount(TID_GROUP), 3);
    std::uint32_t packed = 0;
    ASSERT_TRUE(m_user->childAt(TID_GROUP, 0)->getValueTP(VID_FILL_RGB, packed));
    // The packed colour has red in the lowest byte: 10 is 0x0A, 20 is 0x14 and 30 is 0x1E, which
    // gives 0x1E140A. The alpha of 128 has no place in it.
    EXPECT_EQ(packed, 0x1E140Au);
    // A custom map needs no preset, but its reference still leads to the default gradient; the
    // record is not left out for styles that do not use it.
    EXPECT_EQ(m_user->getReference(Ref65).get(), m_default.get());

    ColourMap want = map;
    want.breakpoints[0].colour.alpha = 255;   // items keep no alpha
    EXPECT_EQ(read(*m_user), want);

    // Fewer breakpoints drop children from the end; more append.
    custom({{{7, 7, 7, 255}, 0.5}}).writeToItem(*m_user);
    EXPECT_EQ(m_user->childCount(TID_GROUP), 1);
    EXPECT_EQ(read(*m_user).breakpoints, custom({{{7, 7, 7, 255}, 0.5}}).breakpoints);
}

TEST_F(ColourMapItemTest, BuiltInStyleOverCustomRemovesBreakpointsAndLeadsToTheDefault)
{
    custom({{{1, 1, 1, 255}, 0.0}, {{2, 2, 2, 255}, 1.0}}).writeToItem(*m_user);
    ASSERT_EQ(m_user->childCount(TID_GROUP), 2);
    // A record that leads elsewhere, as an earlier shared preset left it.
    ASSERT_TRUE(m_user->setReference(Ref65, VID_NAME, *m_heat));

    styled(ColourMap::BlueRed).writeToItem(*m_user);
    EXPECT_EQ(m_user->childCount(TID_GROUP), 0);
    EXPECT_EQ(m_user->getReference(Ref65).get(), m_default.get());
    EXPECT_EQ(m_user->findAttribute(Ref65)->getString(VID_NAME), kelm::String(L"Colour Map Operation"));
    // The style alone is enough to read the map back, since the list of a built-in style is built
    // from its table and not from children.
    EXPECT_EQ(read(*m_user), styled(ColourMap::BlueRed));
}

TEST_F(ColourMapItemTest, WritingTheSameMapAgainChangesNothing)
{
    ColourMap map = styled(ColourMap::DeepSea);
    map.start = 1.5;
    map.writeToItem(*m_user);
    // The listener is added after the first write, so what it hears comes from the second.
    // Comparing the saved bytes as well catches a change that sends no event.
    m_user->addListener(&m_heard);
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    map.writeToItem(*m_user);
    EXPECT_EQ(changesOfUser(), 0u);
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);

    // A NaN range, as a damaged file gives it, is the same double when written again.
    ColourMap odd = styled(ColourMap::Sunrise);
    // A check with the plain double operator would find NaN different from the stored NaN and
    // write again on each call, which would mark an untouched setup as changed.
    odd.start = std::numeric_limits<double>::quiet_NaN();
    odd.writeToItem(*m_user);
    // Flushes the events of the write that did change the item, so that clearing the list really
    // empties it. Otherwise they would arrive with the next flush and be counted against the
    // second write.
    changesOfUser();
    m_heard.heard.clear();
    const std::vector<std::uint8_t> withNaN = setuptest::memorySave(model().session().handle());
    odd.writeToItem(*m_user);
    EXPECT_EQ(changesOfUser(), 0u);
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), withNaN);
    // m_heard is the last member of the fixture and so is destroyed first; the item must no longer
    // hold its address by then.
    m_user->removeListener(&m_heard);
}

TEST_F(ColourMapItemTest, AReferenceRecordWithoutItsNameIsSetAgain)
{
    const ColourMap map = styled(ColourMap::HeatedMetal);
    map.writeToItem(*m_user);
    const kelm::RCPtr<SetupItemImpl> record = m_user->findAttribute(Ref65);
    ASSERT_TRUE(record);
    // The record stays and loses only its name. The map written next is the same as before, so the
    // repair has to come from looking at the record and not from a difference between maps.
    record->deleteValue(VID_NAME);

    map.writeToItem(*m_user);
    ASSERT_TRUE(m_user->findAttribute(Ref65));
    EXPECT_EQ(m_user->findAttribute(Ref65)->getString(VID_NAME), kelm::String(L"Colour Map Operation"));
    EXPECT_EQ(m_user->getReference(Ref65).get(), m_default.get());
}

TEST_F(ColourMapItemTest, BreakpointChildrenGrowAndShrinkAtTheEnd)
{
    custom({{{1, 0, 0, 255}, 0.1}}).writeToItem(*m_user);
    // The node is held and compared by address later. Writing a map must reuse the breakpoint
    // children that exist and change their values, so that others who hold such a child still have
    // one that belongs to the item.
    const kelm::RCPtr<SetupItem> first = m_user->childAt(TID_GROUP, 0);
    const ColourMap three = custom({{{2, 0, 0, 255}, 0.2}, {{3, 0, 0, 255}, 0.3}, {{4, 0, 0, 255}, 0.4}});
    three.writeToItem(*m_user);
    ASSERT_EQ(m_user->childCount(TID_GROUP), 3);
    EXPECT_EQ(m_user->childAt(TID_GROUP, 0).get(), first.get());
    const kelm::RCPtr<SetupItem> second = m_user->childAt(TID_GROUP, 1);
    // Going from three breakpoints to two removes the last child and gives the first two new
    // values. The final check on the list shows the kept nodes do not carry old positions or
    // colours.
    custom({{{5, 0, 0, 255}, 0.5}, {{6, 0, 0, 255}, 0.6}}).writeToItem(*m_user);
    ASSERT_EQ(m_user->childCount(TID_GROUP), 2);
    EXPECT_EQ(m_user->childAt(TID_GROUP, 0).get(), first.get());
    EXPECT_EQ(m_user->childAt(TID_GROUP, 1).get(), second.get());
    EXPECT_EQ(read(*m_user).breakpoints, custom({{{5, 0, 0, 255}, 0.5}, {{6, 0, 0, 255}, 0.6}}).breakpoints);
}

TEST_F(ColourMapItemTest, SharedPresetWithPresetRange)
{
    ColourMap map;
    // Unlike setSharedPreset, which gets a name alone, this form has the preset item and copies
    // its list and range as well.
    map.setSharedPresetFromItem(*m_heat);
    EXPECT_EQ(map.style, ColourMap::SharedPreset);
    EXPECT_EQ(map.presetName, kelm::String(L"Heat"));
    EXPECT_EQ(map.breakpoints, heatMap().breakpoints);
    EXPECT_EQ(map.start, 20.0);
    EXPECT_EQ(map.end, 120.0);
    map.usePresetMinMax = true;
    map.writeToItem(*m_user);
    EXPECT_EQ(m_user->getReference(Ref65).get(), m_heat.get());
    // With the preset's range in use, the user stores no range of its own. A stored copy would go
    // stale once the preset is edited. The breakpoints are not stored either.
    EXPECT_FALSE(m_user->hasValue(VID_MIN));
    EXPECT_FALSE(m_user->hasValue(VID_MAX));
    EXPECT_EQ(m_user->childCount(TID_GROUP), 0);

    const ColourMap back = read(*m_user);
    EXPECT_EQ(back.style, ColourMap::SharedPreset);
    EXPECT_EQ(back.presetName, kelm::String(L"Heat"));
    EXPECT_TRUE(back.usePresetMinMax);
    // The map comes back with the default range, not with the 20 to 120 of "Heat", while the list
    // does come from the preset. Code that needs the real range has to look at usePresetMinMax and
    // go to the preset.
    EXPECT_EQ(back.start, 0.0);
    EXPECT_EQ(back.end, 100.0);
    EXPECT_EQ(back.breakpoints, heatMap().breakpoints);
    // The preset keeps its own range.
    ColourMap preset;
    preset.readAsPreset(*m_heat);
    EXPECT_EQ(preset, heatMap());

    // With its own range the user stores it.
    map.usePresetMinMax = false;
    map.start = 3.0;
    map.writeToItem(*m_user);
    // A range stored with the user turns the flag off when the map is read.
    EXPECT_FALSE(read(*m_user).usePresetMinMax);
    EXPECT_EQ(read(*m_user).start, 3.0);

    m_heat->removeFromParent();
    // With its preset gone the map falls back to None and gives up list and name, rather than
    // keeping a name that leads nowhere.
    const ColourMap orphan = read(*m_user);
    EXPECT_EQ(orphan.style, ColourMap::None);
    EXPECT_TRUE(orphan.breakpoints.empty());
    EXPECT_TRUE(orphan.presetName.empty());
}

TEST_F(ColourMapItemTest, SharedPresetWhoseNameIsGoneLosesItsReference)
{
    ColourMap map;
    map.setSharedPreset(L"Nowhere");
    map.writeToItem(*m_user);
    // No gradient is called "Nowhere", so there is nothing to refer to. The record is dropped
    // instead of leading to the default gradient, which would show colours the user did not
    // choose.
    EXPECT_FALSE(m_user->hasAttribute(Ref65));
    EXPECT_EQ(read(*m_user).style, ColourMap::None);
}

TEST_F(ColourMapItemTest, BadStoredValuesReadAsDefaults)
{
    // A reference 65 that leads to an item that is no colour gradient.
    const std::int32_t shared = ColourMap::SharedPreset;
    m_user->insertValueT(VID_COLOUR_GRADIENT, shared);
    // The target exists but is a gauge. Following the reference is not enough; the type of the
    // item it reaches must be checked before its children are taken for breakpoints.
    ASSERT_TRUE(m_user->setReference(Ref65, VID_NAME, *channel(0)));
    EXPECT_EQ(read(*m_user), ColourMap());

    // A style no table knows.
    m_user->insertValueT(VID_COLOUR_GRADIENT, std::int32_t{99});
    EXPECT_EQ(read(*m_user), ColourMap());

    // Values of the wrong width read as missing.
    const std::uint16_t narrow = ColourMap::Custom;
    const float narrowStart = 5.0f;
    // The style is stored in 4 bytes and the range in 8-byte doubles, so 2 and 4 bytes do not fit.
    // Such a value counts as missing, which gives Colour5 and a start of 0, whereas the
    // well-formed but unknown 99 gave None.
    ASSERT_TRUE(m_user->setValue(VID_COLOUR_GRADIENT, &narrow, sizeof narrow));
    ASSERT_TRUE(m_user->setValue(VID_MIN, &narrowStart, sizeof narrowStart));
    EXPECT_EQ(read(*m_user), styled(ColourMap::Colour5));

    // Breakpoint children with odd values: NaN and infinite positions, missing colours.
    const std::int32_t customStyle = ColourMap::Custom;
    m_user->insertValueT(VID_COLOUR_GRADIENT, customStyle);
    // These three children have a position and no colour, and the one added after the loop has
    // neither. Each still counts as a breakpoint, with opaque black for the missing colour.
    for (const double position : {std::numeric_limits<double>::quiet_NaN(), 0.5,
                                  -std::numeric_limits<double>::infinity()}) {
        kelm::RCPtr<SetupItem> child = m_user->insertChild(TID_GROUP, -1);
        child->insertValueT(VID_DOUBLE, position);
    }
    kelm::RCPtr<SetupItem> missing = m_user->insertChild(TID_GROUP, -1);
    const ColourMap odd = read(*m_user);
    EXPECT_EQ(odd.breakpoints.size(), 4u);
    // As all four colours are black, any mixture of them is black too. Opaque red here would mean
    // the list was taken for empty, and NaN as the position asked for must not upset the search
    // either.
    for (const double at : {-1.0, 0.0, 0.5, 2.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(odd.colourAt(at), (ColourMapColour{0, 0, 0, 255})) << at;

    // Writing puts the right widths back.
    styled(ColourMap::Monochrome).writeToItem(*m_user);
    EXPECT_EQ(m_user->storedSize(VID_COLOUR_GRADIENT), 4u);
    EXPECT_EQ(m_user->storedSize(VID_MIN), 8u);
    EXPECT_EQ(read(*m_user), styled(ColourMap::Monochrome));
}

TEST_F(ColourMapItemTest, WithoutAnyGradientItemTheReferenceGoes)
{
    styled(ColourMap::Colour7).writeToItem(*m_user);
    ASSERT_TRUE(m_user->hasAttribute(Ref65));
    m_heat->removeFromParent();
    m_default->removeFromParent();
    styled(ColourMap::Colour7).writeToItem(*m_user);
    // With no default gradient to turn to, the record is removed rather than left leading to an
    // item outside the setup. The style does not depend on it and still reads back in full.
    EXPECT_FALSE(m_user->hasAttribute(Ref65));
    EXPECT_EQ(read(*m_user), styled(ColourMap::Colour7));
}

TEST_F(ColourMapItemTest, PresetsAlwaysHoldTheirOwnList)
{
    ColourMap builtIn = styled(ColourMap::Incandescent);
    builtIn.start = -10.0;
    builtIn.writeAsPreset(*m_heat);
    std::int32_t stored = 0;
    ASSERT_TRUE(m_heat->getValueTP(VID_COLOUR_GRADIENT, stored));
    // Stored as a style number, a built-in gradient would leave the preset without children of its
    // own. Writing the preset turns it into Custom with its four breakpoints, and the style it
    // came from is not kept.
    EXPECT_EQ(stored, ColourMap::Custom);
    EXPECT_EQ(m_heat->childCount(TID_GROUP), 4);

    ColourMap back;
    back.readAsPreset(*m_heat);
    EXPECT_EQ(back.style, ColourMap::Custom);
    EXPECT_EQ(back.start, -10.0);
    EXPECT_EQ(back.breakpoints, builtIn.breakpoints);

    // A preset without range values reads the default range.
    m_heat->deleteValue(VID_MIN);
    m_heat->deleteValue(VID_MAX);
    back.readAsPreset(*m_heat);
    // A deleted range value gives the default even though back still holds -10 from the reading
    // before: reading a preset sets the range anew and does not leave old fields standing.
    EXPECT_EQ(back.start, 0.0);
    EXPECT_EQ(back.end, 100.0);
}

TEST_F(ColourMapItemTest, PresetsElementWritesUserPresetsAndReadsByName)
{
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    saving.beginElement(L"setup");
    // The function makes its own element inside the current one, so the caller has to open "setup"
    // first, both here and when loading.
    serializeColourMapPresets(saving, *setupItem());
    saving.endElement();
    std::string text;
    saving.toUtf8(text);
    EXPECT_NE(text.find("<preset name=\"Heat\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("Colour Map Operation"), std::string::npos) << text;

    // Reading: the existing "Heat" is rewritten in place, "Cold" is appended, a preset
    // without a name is passed over.
    const std::string incoming =
        "<setup><colour_map_presets>"
        "<preset name=\"Heat\"><style>Custom</style><start>1</start><end>2</end>"
        "<g><p v=\"0.5\" c=\"#102030\"/></g></preset>"
        "<preset name=\"Cold\"><style>BlueRed</style></preset>"
        "<preset><style>Custom</style></preset>"
        "</colour_map_presets></setup>";
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(incoming.data(), incoming.data() + incoming.size());
    loading.beginElement(L"setup");
    serializeColourMapPresets(loading, *setupItem());
    loading.endElement();

    // Two items from the fixture and "Cold" make three. "Heat" was matched by name and not added
    // again, and the entry without a name made no item.
    ASSERT_EQ(setupItem()->childCount(TID_COLOUR_GRADIENT), 3);
    ColourMap heat;
    heat.readAsPreset(*m_heat);
    // The old list of two points and the range 20 to 120 are replaced as a whole, not merged with
    // what the text brings.
    EXPECT_EQ(heat, custom({{{0x10, 0x20, 0x30, 255}, 0.5}}, 1.0, 2.0));
    kelm::RCPtr<SetupItem> cold = setupItem()->childAt(TID_COLOUR_GRADIENT, 2);
    EXPECT_EQ(cold->getString(VID_NAME), kelm::String(L"Cold"));
    ColourMap coldMap;
    coldMap.readAsPreset(*cold);
    // The text gives "Cold" as a style name alone. The preset item still gets the list of that
    // style, since a preset holds its own breakpoints.
    EXPECT_EQ(coldMap.breakpoints, styled(ColourMap::BlueRed).breakpoints);

    // What was written reads back into an equal preset.
    kelm::ArchiveXmlDoc again(kelm::Archive::Load);
    again.parse(text.data(), text.data() + text.size());
    again.beginElement(L"setup");
    serializeColourMapPresets(again, *setupItem());
    again.endElement();
    heat.readAsPreset(*m_heat);
    // The text was saved before the preset was rewritten, so reading it brings back the earlier
    // list and range and shows that both are in the text.
    EXPECT_EQ(heat, heatMap());
}

TEST(ColourMapStorage, BareVariants)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item user = setuptest::addChild(root, TID_GAUGE);

    // A shared preset appends its reference record once, then renames it.
    ColourMap preset;
    preset.setSharedPreset(L"Heat");
    preset.usePresetMinMax = true;
    // The item gets a range value and a breakpoint child first, so that there is something for the
    // write to remove. On an empty item the two checks after it would pass without any removal.
    OB5_setValue(user, VID_MIN, &preset.start, sizeof preset.start);
    setuptest::addChild(user, TID_GROUP);
    preset.writeToStorageItem(user);
    EXPECT_EQ(OB5_getItemCount(user, TID_GROUP), 0);
    EXPECT_TRUE(Obsidia5::getBytes(user, VID_MIN).empty());
    ASSERT_EQ(OB5_getItemCount(user, TID_REFERENCE), 1);
    const OB5_Item record = OB5_getItem(user, TID_REFERENCE, 0);
    std::uint16_t number = 0;
    ASSERT_TRUE(Obsidia5::getValueExact(record, VID_RID, &number, sizeof number));
    // VID_RID holds the number of the reference, and VID_REF the type of item it leads to. Both
    // are 16-bit values, and getValueExact accepts them at that width only.
    EXPECT_EQ(number, Ref65);
    ASSERT_TRUE(Obsidia5::getValueExact(record, VID_REF, &number, sizeof number));
    EXPECT_EQ(number, TID_COLOUR_GRADIENT);
    preset.presetName = L"Cold";
    preset.writeToStorageItem(user);
    ASSERT_EQ(OB5_getItemCount(user, TID_REFERENCE), 1);
    // The handle taken before the second write is still the right record, with the new name in it.
    // A write that removed and appended a record would lose its identity.
    EXPECT_EQ(Obsidia5::getUtf8String(record, VID_NAME), kelm::String(L"Cold"));

    // Other styles leave the references alone.
    styled(ColourMap::Sunrise).writeToStorageItem(user);
    // This differs from writeToItem, which leads the reference back to the default gradient for a
    // built-in style. Here the old record stays, and the style number decides that it is not used.
    EXPECT_EQ(OB5_getItemCount(user, TID_REFERENCE), 1);
    std::int32_t style = 0;
    ASSERT_TRUE(Obsidia5::getValueExact(user, VID_COLOUR_GRADIENT, &style, sizeof style));
    EXPECT_EQ(style, ColourMap::Sunrise);

    // Custom lists grow and shrink; surplus children go from the end.
    const OB5_Item gradient = setuptest::addChild(root, TID_COLOUR_GRADIENT);
    const ColourMap big = custom({{{1, 0, 0, 255}, 0.1}, {{2, 0, 0, 255}, 0.2}, {{3, 0, 0, 255}, 0.3}}, 5, 6);
    big.writePresetToStorageItem(gradient);
    EXPECT_EQ(OB5_getItemCount(gradient, TID_GROUP), 3);
    const OB5_Item first = OB5_getItem(gradient, TID_GROUP, 0);
    const ColourMap small = custom({{{9, 0, 0, 255}, 0.9}}, 7, 8);
    small.writePresetToStorageItem(gradient);
    EXPECT_EQ(OB5_getItemCount(gradient, TID_GROUP), 1);
    // The same handle shows that the first child was kept and given new values, while the other
    // two were removed behind it.
    EXPECT_EQ(OB5_getItem(gradient, TID_GROUP, 0), first);
    ColourMap back;
    back.readFromStorageItem(gradient);
    EXPECT_EQ(back, small);

    // Values of the wrong width read as missing.
    const float narrow = 1.0f;
    const std::uint16_t narrowColour = 0x1234;
    // Each value falls back by itself: the start becomes 0 because 4 bytes are no double, and the
    // end keeps its stored 8. In the child, a 2-byte colour and a 4-byte position read as opaque
    // black at 0.
    ASSERT_EQ(OB5_setValue(gradient, VID_MIN, &narrow, sizeof narrow), OB5_OK);
    ASSERT_EQ(OB5_setValue(first, VID_FILL_RGB, &narrowColour, sizeof narrowColour), OB5_OK);
    ASSERT_EQ(OB5_setValue(first, VID_DOUBLE, &narrow, sizeof narrow), OB5_OK);
    back.readFromStorageItem(gradient);
    EXPECT_EQ(back.start, 0.0);
    EXPECT_EQ(back.end, 8.0);
    EXPECT_EQ(back.breakpoints, custom({{{0, 0, 0, 255}, 0.0}}).breakpoints);
}

TEST(ColourMapStorage, BareSharedPresetRenamesEveryRecordOfItsReference)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item user = setuptest::addChild(root, TID_GAUGE);
    // Builds a record by hand with a number and a name, which allows two records with the same
    // number on one item, a state the writing functions do not produce in these tests.
    const auto record = [&](std::uint16_t rid, const char* name) {
        const OB5_Item item = setuptest::addChild(user, TID_REFERENCE);
        OB5_setValue(item, VID_RID, &rid, sizeof rid);
        OB5_setUtf8(item, VID_NAME, name);
        return item;
    };
    const OB5_Item a = record(Ref65, "Old");
    const OB5_Item other = record(66, "Engine");
    const OB5_Item b = record(Ref65, "Older");

    ColourMap map;
    map.setSharedPreset(L"Heat");
    map.start = 2.0;
    map.end = 3.0;
    map.writeToStorageItem(user);
    // The count stays at three because a record for the reference was found. Both records with
    // that number are renamed, so it does not matter which one a reader meets first, and 66 is
    // left alone.
    EXPECT_EQ(OB5_getItemCount(user, TID_REFERENCE), 3);
    EXPECT_EQ(Obsidia5::getUtf8String(a, VID_NAME), kelm::String(L"Heat"));
    EXPECT_EQ(Obsidia5::getUtf8String(b, VID_NAME), kelm::String(L"Heat"));
    EXPECT_EQ(Obsidia5::getUtf8String(other, VID_NAME), kelm::String(L"Engine"));
    // Without the preset's range the map's own is stored.
    double stored = 0.0;
    ASSERT_TRUE(Obsidia5::getValueExact(user, VID_MIN, &stored, sizeof stored));
    EXPECT_EQ(stored, 2.0);
    ASSERT_TRUE(Obsidia5::getValueExact(user, VID_MAX, &stored, sizeof stored));
    EXPECT_EQ(stored, 3.0);
    std::int32_t style = 0;
    ASSERT_TRUE(Obsidia5::getValueExact(user, VID_COLOUR_GRADIENT, &style, sizeof style));
    EXPECT_EQ(style, ColourMap::SharedPreset);

    // A custom map on the bare item keeps its breakpoints there, colours without alpha.
    const ColourMap own = custom({{{1, 2, 3, 128}, 0.25}, {{4, 5, 6, 255}, 0.75}});
    own.writeToStorageItem(user);
    ASSERT_EQ(OB5_getItemCount(user, TID_GROUP), 2);
    // Filled with ones beforehand, so that bytes the read leaves untouched would show. The
    // expected 0x030201 has blue 3, green 2 and red 1, with nothing of the alpha of 128.
    std::uint32_t packed = 0xFFFFFFFFu;
    ASSERT_TRUE(Obsidia5::getValueExact(OB5_getItem(user, TID_GROUP, 0), VID_FILL_RGB, &packed, sizeof packed));
    EXPECT_EQ(packed, 0x030201u);
    ColourMap back;
    // This reads the children alone, so the map's other fields stay as built. The style remains
    // None although the item says Custom, and a caller who needs the style must read it
    // separately.
    back.readBreakpointsFromStorageItem(user);
    EXPECT_EQ(back.breakpoints, custom({{{1, 2, 3, 255}, 0.25}, {{4, 5, 6, 255}, 0.75}}).breakpoints);
    // Reading the breakpoints alone keeps the style.
    EXPECT_EQ(back.style, ColourMap::None);
}

TEST_F(ColourMapItemTest, PropertyTextArchiveAndVariants)
{
    ColourMap owned = styled(ColourMap::Colour7);
    int writes = 0;
    // The accessor works on the two locals by reference: the getter copies the current map and the
    // setter counts its calls. The count is how the test sees whether loading wrote at all.
    auto accessor = kelm::PropertyAccessor([&owned] { return owned; }, [&](const ColourMap& map) {
        owned = map;
        ++writes;
    });
    kelm::UndoPropertyPolicy<ColourMapPropertyPolicy> policy;
    policy.setUndoTarget(&model());
    auto property = kelm::makeRC<ColourMapProperty<decltype(accessor)>>(accessor, nullptr, policy);

    EXPECT_EQ(property->valueText(), kelm::String(L"7 Colour"));
    owned.setSharedPreset(L"Heat");
    // The map was changed behind the property's back and the text follows, so the property asks
    // the getter each time. For a shared preset it shows the preset's name and not the style text.
    EXPECT_EQ(property->valueText(), kelm::String(L"Heat"));

    // Catches the base class to compare the message, which names the property. The failure line is
    // reached only if no exception came, since a plain return would otherwise pass unnoticed.
    try {
        property->toVariant();
        ADD_FAILURE() << "a colour map became a variant";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"Colour Map: Property not convertable to variant"));
    }
    try {
        property->setFromVariant(kelm::Variant(1));
        ADD_FAILURE() << "a variant became a colour map";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"Colour Map: Property not convertable from variant"));
    }
    // The refusals are the property errors an editor reports.
    EXPECT_THROW((void)property->toVariant(), kelm::PropertyError);
    EXPECT_THROW(property->setFromVariant(kelm::Variant(1)), kelm::PropertyError);

    // The archive holds the map's own form; reading sets only a different map.
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    saving.beginElement(L"property");
    property->serialize(saving);
    saving.endElement();
    std::string text;
    saving.toUtf8(text);
    EXPECT_NE(text.find("<preset>Heat</preset>"), std::string::npos) << text;

    const auto load = [&](const std::string& xml) {
        kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
        loading.parse(xml.data(), xml.data() + xml.size());
        loading.beginElement(L"property");
        property->serialize(loading);
        loading.endElement();
    };
    load(text);
    // The saved text has no breakpoints, as for any shared preset, but the loaded map keeps the
    // list the property holds and so equals the current one. Nothing is set, and no needless undo
    // step can arise from it.
    EXPECT_EQ(writes, 0);
    load("<property><style>BlueRed</style></property>");
    EXPECT_EQ(writes, 1);
    // Style, list and preset name have all changed with one call of the setter. The text gives no
    // range, so the range stays at the defaults, which is what makes the maps equal.
    EXPECT_EQ(owned, styled(ColourMap::BlueRed));
}

TEST_F(ColourMapItemTest, AReadOnlyPropertyShowsButKeepsItsMap)
{
    ColourMap owned;
    owned.setSharedPreset(L"Heat");
    // This accessor has a getter and no setter. Loading must therefore read the element without an
    // exception and drop the result, so that one read-only property does not stop the loading of
    // those around it.
    auto accessor = kelm::PropertyAccessorReadOnly([&owned] { return owned; });
    kelm::UndoPropertyPolicy<ColourMapPropertyPolicy> policy;
    policy.setUndoTarget(&model());
    auto property = kelm::makeRC<ColourMapProperty<decltype(accessor)>>(accessor, nullptr, policy);
    EXPECT_EQ(property->valueText(), kelm::String(L"Heat"));

    const std::string xml = "<property><style>BlueRed</style></property>";
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(xml.data(), xml.data() + xml.size());
    loading.beginElement(L"property");
    property->serialize(loading);
    loading.endElement();
    // Both the map and the text shown are unchanged, so the property does not keep the loaded
    // value anywhere of its own.
    EXPECT_EQ(owned.style, ColourMap::SharedPreset);
    EXPECT_EQ(property->valueText(), kelm::String(L"Heat"));
}
