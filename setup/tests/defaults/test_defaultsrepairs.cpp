#include "defaults/test_defaultsfixture.h"

#include "catalogue/setup_predefinedchannels.h"

#include <gmock/gmock.h>

#include <memory>

using namespace defaultstest;
using testing::ElementsAre;

class RepairsTest : public DefaultsTest
{
protected:
    RepairsTest()
    {
        storedSetup();
        pageZero = addChild(setup(), TID_SCREEN_PAGES);
        setNumber(pageZero, VID_IDNUM, std::uint16_t{0});
    }

    OB5_Item addGauge(OB5_Item page, const std::string& name, std::uint16_t kind)
    {
        const OB5_Item gauge = addNamed(page, TID_GAUGE, name);
        setNumber(gauge, VID_GAUGE, kind);
        return gauge;
    }

    OB5_Item pageZero;
    SetupDefaultsBuilder builder{session, SetupTypeId, display};
};

TEST_F(RepairsTest, GaugeNamesFollowTheirChannels)
{
    const OB5_Item oil = addNamed(setup(), TID_OUTPUT, "Oil");
    const OB5_Item water = addNamed(setup(), TID_OUTPUT, "Water");
    // Reference 66 comes before reference 1.
    const OB5_Item channel = addGauge(pageZero, "Oil", 10);
    ASSERT_EQ(OB5_createReference(channel, 1, VID_NAME, water), OB5_OK);
    ASSERT_EQ(OB5_createReference(channel, 66, VID_NAME, oil), OB5_OK);
    const OB5_Item bySource = addGauge(pageZero, "Old water", 10);
    ASSERT_EQ(OB5_createReference(bySource, 1, VID_NAME, water), OB5_OK);
    addGauge(pageZero, "Loose", 10);
    const OB5_Item event = addGauge(pageZero, "Brake", 16);
    ASSERT_EQ(OB5_createReference(event, 1, VID_NAME, oil), OB5_OK);
    // Named like its channel already: equivalent names leave it as it is.
    const OB5_Item plainEvent = addGauge(pageZero, "Water", 16);
    ASSERT_EQ(OB5_createReference(plainEvent, 1, VID_NAME, water), OB5_OK);
    const OB5_Item otherKind = addGauge(pageZero, "Text", 7);
    ASSERT_EQ(OB5_createReference(otherKind, 66, VID_NAME, water), OB5_OK);
    const OB5_Item elsewhere = addGauge(addChild(setup(), TID_SCREEN_PAGES), "Elsewhere", 10);
    ASSERT_EQ(OB5_createReference(elsewhere, 66, VID_NAME, water), OB5_OK);

    // The channel is renamed the way the setup nodes rename: the item and the records naming it.
    OB5_setUtf8(oil, VID_NAME, "Oil Pressure");
    OB5_setUtf8(referenceRecord(channel, 66), VID_NAME, "Oil Pressure");
    OB5_setUtf8(referenceRecord(event, 1), VID_NAME, "Oil Pressure");

    builder.repairGaugeNames();
    EXPECT_THAT(childNames(pageZero, TID_GAUGE),
                ElementsAre("Oil Pressure", "Water", "Loose", "Event: Oil Pressure", "Water", "Text"));
    EXPECT_EQ(nameOf(elsewhere), "Elsewhere");
    const std::vector<std::uint8_t> repaired = saved(session);
    builder.repairGaugeNames();
    EXPECT_EQ(saved(session), repaired);
}

TEST_F(RepairsTest, GaugeKindIsPutFirstWhenAnotherValuePrecedesIt)
{
    const OB5_Item page = addChild(setup(), TID_SCREEN_PAGES);
    struct Case
    {
        const char* what;
        std::vector<std::uint16_t> stored;
        std::vector<std::uint16_t> after;
    } cases[] = {
        {"name and rate first", {VID_NAME, VID_REL_RATE, VID_GAUGE, VID_POSX},
         {VID_NAME, VID_REL_RATE, VID_GAUGE, VID_POSX}},
        {"kind first", {VID_GAUGE, VID_POSX, VID_NAME}, {VID_GAUGE, VID_POSX, VID_NAME}},
        {"position first", {VID_POSX, VID_NAME, VID_GAUGE, VID_POSY}, {VID_GAUGE, VID_POSX, VID_NAME, VID_POSY}},
        {"after the name", {VID_NAME, VID_POSY, VID_REL_RATE, VID_GAUGE},
         {VID_GAUGE, VID_NAME, VID_POSY, VID_REL_RATE}},
        {"no kind", {VID_POSX, VID_NAME}, {VID_POSX, VID_NAME}},
    };
    std::vector<OB5_Item> gauges;
    for (const Case& c : cases) {
        const OB5_Item gauge = addChild(page, TID_GAUGE);
        for (const std::uint16_t vid : c.stored) {
            if (vid == VID_NAME)
                OB5_setUtf8(gauge, VID_NAME, c.what);
            else if (vid == VID_REL_RATE)
                setNumber(gauge, vid, std::uint8_t{1});
            else
                setNumber(gauge, vid, static_cast<std::uint16_t>(vid + 7));
        }
        gauges.push_back(gauge);
    }
    builder.repairGaugeValueOrder();
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Obsidia5::getValueList(gauges[i]), c.after) << c.what;
        EXPECT_EQ(nameOf(gauges[i]), c.what);
        for (const std::uint16_t vid : c.stored) {
            if (vid != VID_NAME && vid != VID_REL_RATE) {
                EXPECT_EQ(number<std::uint16_t>(gauges[i], vid), vid + 7) << c.what;
            }
        }
    }
    const std::vector<std::uint8_t> repaired = saved(session);
    builder.repairGaugeValueOrder();
    EXPECT_EQ(saved(session), repaired);
}

TEST_F(RepairsTest, ReservedChannelNamesArePredefined)
{
    auto reserved = std::make_shared<PredefinedChannels>(display);
    reserved->addGroup(L"Test", L"reserved", {"Engine Speed"});
    display.predefinedChannels = reserved;
    const OB5_Item mine = addNamed(setup(), TID_OUTPUT, "Engine Speed");
    const OB5_Item other = addNamed(setup(), TID_OUTPUT, "My Speed");
    builder.markPredefinedChannels();
    EXPECT_EQ(number<std::uint8_t>(mine, VID_PREDEFINED), 1);
    EXPECT_EQ(OB5_valueHandle(other, VID_PREDEFINED), nullptr);

    // Without a list nothing is marked.
    display.predefinedChannels.reset();
    const OB5_Item later = addNamed(setup(), TID_OUTPUT, "Engine Speed");
    builder.markPredefinedChannels();
    EXPECT_EQ(OB5_valueHandle(later, VID_PREDEFINED), nullptr);
}

// The outputs marked are those a look-up of each name in the groups finds, with groups of
// either case rule and names added to a group after it was made.
TEST_F(RepairsTest, PredefinedMarksFollowEveryGroupsCaseRule)
{
    auto reserved = std::make_shared<PredefinedChannels>(display);
    reserved->addGroup(L"Exact", L"reserved", {"Oil Temp"});
    PredefinedChannelGroup& loose = reserved->addGroup(L"Loose", L"reserved", {"Shift_A"});
    loose.setCaseInsensitive();
    loose.addNames({"Late Name"});
    reserved->addGroup(L"Exact too", L"reserved", {"shift_b"});
    display.predefinedChannels = reserved;
    const char* const names[] = {"Oil Temp", "OIL TEMP", "oil temp", "Shift_A", "SHIFT_a", "shift_a ", "LATE NAME",
                                 "late name", "shift_b", "SHIFT_B", "", "Oil Temp2", "Late"};
    std::vector<OB5_Item> outputs;
    for (const char* name : names)
        outputs.push_back(addNamed(setup(), TID_OUTPUT, name));
    builder.markPredefinedChannels();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const bool expected = reserved->contains(names[i]);
        EXPECT_EQ(OB5_valueHandle(outputs[i], VID_PREDEFINED) != nullptr, expected) << "'" << names[i] << "'";
    }
    // The table above holds both kinds.
    EXPECT_TRUE(reserved->contains("late name"));
    EXPECT_FALSE(reserved->contains("SHIFT_B"));
}

// Names as the engine reads them: stored bytes that are not ASCII (UTF-8, or single bytes the
// engine reads as Windows-1252), bytes past a zero byte, outputs with no name at all; the
// marks must be those a reading of each output's name one by one gives.
TEST_F(RepairsTest, PredefinedMarksReadEachStoredNameAsTheEngineDoes)
{
    using namespace std::string_literals;
    const std::string stored[] = {
        "\xC3\x96l Druck"s, // UTF-8
        "\xD6l Druck"s,      // read as Windows-1252
        "\xF6l druck"s,
        "Oil Temp\0tail"s,
        "Oil Temp\xFF"s,
        "Oil\xA0Temp"s,
        "\0Oil Temp"s,
        "OIL TEMP"s,
        "Plain"s,
    };
    for (const bool emptyReserved : {false, true}) {
        SCOPED_TRACE(emptyReserved ? "the empty name reserved" : "no empty name");
        session.reset();
        storedSetup();
        auto reserved = std::make_shared<PredefinedChannels>(display);
        reserved->addGroup(L"Exact", L"reserved", {"\xC3\x96l Druck", "Oil Temp"});
        reserved->addGroup(L"Loose", L"reserved", {"\xC3\xB6L DRUCK", "oil\xC2\xA0temp"}).setCaseInsensitive();
        if (emptyReserved)
            reserved->addGroup(L"Empty", L"reserved", {""});
        display.predefinedChannels = reserved;
        std::vector<OB5_Item> outputs;
        for (const std::string& bytes : stored) {
            outputs.push_back(addChild(setup(), TID_OUTPUT));
            ASSERT_EQ(OB5_setValue(outputs.back(), VID_NAME, bytes.data(), bytes.size()), OB5_OK);
        }
        outputs.push_back(addChild(setup(), TID_OUTPUT)); // no name
        SetupDefaultsBuilder fresh(session, SetupTypeId, display);
        fresh.markPredefinedChannels();
        int marked = 0;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const std::string name = Obsidia5::getUtf8(outputs[i], VID_NAME);
            const bool expected = reserved->contains(name);
            marked += expected ? 1 : 0;
            EXPECT_EQ(OB5_valueHandle(outputs[i], VID_PREDEFINED) != nullptr, expected) << i << " '" << name << "'";
        }
        // The cases above mark some of each kind: UTF-8, Windows-1252 and ASCII names, and the
        // empty ones only when reserved.
        EXPECT_EQ(marked, emptyReserved ? 7 : 5);
    }
}

// Records of the old name are renamed also when no item of that name exists, as after an
// older version renamed the item itself; a name stored with trailing zero bytes reads the same.
TEST_F(RepairsTest, RenamedReferencesWithoutTheirTarget)
{
    const OB5_Item holder = addNamed(addChild(setup(), TID_GROUP), TID_OUTPUT, "Holder");
    const auto record = [&](const std::string& bytes, std::uint16_t rid) {
        const OB5_Item made = addChild(holder, TID_REFERENCE);
        setNumber(made, VID_RID, rid);
        setNumber(made, VID_REF, TID_SCALAR);
        EXPECT_EQ(OB5_setValue(made, VID_NAME, bytes.data(), bytes.size()), OB5_OK);
        return made;
    };
    const OB5_Item plain = record("Old", 65);
    const OB5_Item padded = record(std::string("Old\0\0", 5), 66);
    const OB5_Item longer = record("Older", 67);
    builder.renameItem(setup(), TID_SCALAR, "Old", "New");
    EXPECT_EQ(nameOf(plain), "New");
    EXPECT_EQ(nameOf(padded), "New");
    EXPECT_EQ(nameOf(longer), "Older");

    // Nothing of the name left: a second rename changes nothing.
    const std::vector<std::uint8_t> before = saved(session);
    builder.renameItem(setup(), TID_SCALAR, "Old", "Newer");
    EXPECT_EQ(saved(session), before);
}

TEST_F(RepairsTest, RenamedReferencesOnlyWhereTypeAndNameMatch)
{
    const OB5_Item target = addNamed(setup(), TID_SCALAR, "Old");
    const OB5_Item near = addNamed(setup(), TID_OUTPUT, "Near");
    ASSERT_EQ(OB5_createReference(near, 65, VID_NAME, target), OB5_OK);
    const OB5_Item deep = addNamed(addChild(addChild(setup(), TID_GROUP), TID_GROUP), TID_OUTPUT, "Deep");
    ASSERT_EQ(OB5_createReference(deep, 65, VID_NAME, target), OB5_OK);
    // An output of the same name is another item: its referrers keep the name.
    const OB5_Item sameName = addNamed(setup(), TID_OUTPUT, "Old");
    ASSERT_EQ(OB5_createReference(near, 1, VID_NAME, sameName), OB5_OK);
    // A record without its target type names nothing.
    const OB5_Item untyped = addChild(addNamed(setup(), TID_OUTPUT, "Untyped"), TID_REFERENCE);
    setNumber(untyped, VID_RID, std::uint16_t{65});
    OB5_setUtf8(untyped, VID_NAME, "Old");
    // Names are compared byte for byte.
    const OB5_Item otherCase = addNamed(setup(), TID_OUTPUT, "Other case");
    const OB5_Item lowered = addChild(otherCase, TID_REFERENCE);
    setNumber(lowered, VID_RID, std::uint16_t{65});
    setNumber(lowered, VID_REF, TID_SCALAR);
    OB5_setUtf8(lowered, VID_NAME, "old");

    builder.renameItem(setup(), TID_SCALAR, "Old", "New");
    EXPECT_EQ(nameOf(target), "New");
    EXPECT_EQ(referenceName(near, 65), "New");
    EXPECT_EQ(referenceName(deep, 65), "New");
    EXPECT_EQ(OB5_getReference(deep, 65), target);
    EXPECT_EQ(referenceName(near, 1), "Old");
    EXPECT_EQ(nameOf(untyped), "Old");
    EXPECT_EQ(nameOf(lowered), "old");
}

TEST_F(RepairsTest, MigratedNames)
{
    // Both names: the old item goes and its referrers follow.
    const OB5_Item current = addNamed(setup(), TID_ETA_SSR, "ETA_SSR");
    const OB5_Item old = addNamed(setup(), TID_ETA_SSR, "ETA SSR");
    const OB5_Item user = addNamed(setup(), TID_OUTPUT, "ETA");
    ASSERT_EQ(OB5_createReference(user, 65, VID_NAME, old), OB5_OK);
    EXPECT_EQ(builder.migrateName(setup(), TID_ETA_SSR, "ETA_SSR", "ETA SSR"), current);
    EXPECT_THAT(childNames(setup(), TID_ETA_SSR), ElementsAre("ETA_SSR"));
    EXPECT_EQ(OB5_getReference(user, 65), current);

    // Only the new name: marked predefined.
    EXPECT_EQ(builder.migrateName(setup(), TID_ETA_SSR, "ETA_SSR", "ETA SSR"), current);
    EXPECT_EQ(number<std::uint8_t>(current, VID_PREDEFINED), 1);

    // Only the old name: renamed in place, with its referrers.
    const OB5_Item timeout = addNamed(setup(), TID_TIMEOUT_SSR, "Timeout  Sensor");
    const OB5_Item waiting = addNamed(setup(), TID_OUTPUT, "Waiting");
    ASSERT_EQ(OB5_createReference(waiting, 65, VID_NAME, timeout), OB5_OK);
    EXPECT_EQ(builder.migrateName(setup(), TID_TIMEOUT_SSR, "Timeout Sensor", "Timeout  Sensor"), timeout);
    EXPECT_EQ(nameOf(timeout), "Timeout Sensor");
    EXPECT_EQ(OB5_getReference(waiting, 65), timeout);

    // Neither: made, whatever the display supports.
    display.supportedTypeIds.erase(TID_PDU_CONTROL);
    const OB5_Item made = builder.migrateName(setup(), TID_PDU_CONTROL, "PDUControl", "PDU Control");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(nameOf(made), "PDUControl");
    EXPECT_EQ(number<std::uint8_t>(made, VID_PREDEFINED), 1);
    EXPECT_EQ(OB5_getItemCount(setup(), TID_PDU_CONTROL), 1);
}
