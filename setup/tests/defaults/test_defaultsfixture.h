// A storage session, a display definition filled by hand and the default content builder
// over them, with readers of what the builder left.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "defaults/setup_defaultsbuilder.h"
#include "document/setup_checkmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace defaultstest {

inline OB5_Item addChild(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

inline OB5_Item addNamed(OB5_Item parent, std::uint16_t typeId, const std::string& name)
{
    const OB5_Item item = addChild(parent, typeId);
    OB5_setUtf8(item, VID_NAME, name.c_str());
    return item;
}

template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T number)
{
    ASSERT_EQ(OB5_setValue(item, vid, &number, sizeof(number)), OB5_OK);
}

template <class T>
T number(OB5_Item item, std::uint16_t vid)
{
    T value{};
    EXPECT_TRUE(Obsidia5::getValueExact(item, vid, &value, sizeof(value))) << "value " << vid;
    return value;
}

inline std::string nameOf(OB5_Item item)
{
    return Obsidia5::getUtf8(item, VID_NAME);
}

// The names of the children of the type id, in index order.
inline std::vector<std::string> childNames(OB5_Item parent, std::uint16_t typeId)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < OB5_getItemCount(parent, typeId); ++i)
        names.push_back(nameOf(OB5_getItem(parent, typeId, i)));
    return names;
}

inline std::int32_t countNamed(OB5_Item parent, std::uint16_t typeId, const std::string& name)
{
    std::int32_t count = 0;
    for (const std::string& child : childNames(parent, typeId))
        count += child == name ? 1 : 0;
    return count;
}

// The first reference record of the id; null without one.
inline OB5_Item referenceRecord(OB5_Item item, std::uint16_t referenceId)
{
    return OB5_findShallow(item, TID_REFERENCE, VID_RID, &referenceId);
}

// The name the reference record of the id holds; empty without one.
inline std::string referenceName(OB5_Item item, std::uint16_t referenceId)
{
    const OB5_Item record = referenceRecord(item, referenceId);
    return record ? nameOf(record) : std::string();
}

inline std::vector<std::uint8_t> saved(const Obsidia5::Session& session)
{
    return setuptest::memorySave(session.handle());
}

inline void reopen(Obsidia5::Session& session, const std::vector<std::uint8_t>& bytes)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    ASSERT_EQ(OB5_open(session.handle(), &location, nullptr, 0), OB5_OK);
}

inline std::vector<std::string> infoTexts(const PassiveSetupCheckModel& checks)
{
    std::vector<std::string> texts;
    for (const PassiveSetupCheckModel::Info& info : checks.infos())
        texts.push_back(info.text.toUtf8());
    return texts;
}

} // namespace defaultstest

// A display of type 25 (no catalogue entry: the default item types) named "TESTDASH" with no
// inputs; each test adds what it needs.
class DefaultsTest : public ::testing::Test
{
protected:
    static constexpr std::uint16_t SetupTypeId = 23;

    DefaultsTest()
    {
        display.setDisplayType(25);
        display.name = "TESTDASH";
        display.nScreens = 3;
    }

    // Both passes, as for a new setup.
    void createSetup()
    {
        SetupDefaultsBuilder builder(session, SetupTypeId, display);
        builder.setCheckModel(&checks);
        builder.createDefaultSetup();
        builder.ensureDefaults();
    }
    // The ensure pass, as for an opened setup.
    void ensureSetup()
    {
        SetupDefaultsBuilder builder(session, SetupTypeId, display);
        builder.setCheckModel(&checks);
        builder.ensureDefaults();
    }
    // A bare setup item as an opened store might hold it.
    OB5_Item storedSetup()
    {
        const OB5_Item item = defaultstest::addChild(root(), SetupTypeId);
        defaultstest::setNumber(item, VID_DISPLAY_TYPE, display.displayTypeId);
        return item;
    }

    OB5_Item root() const { return OB5_getRoot(session.handle()); }
    OB5_Item setup() const { return OB5_getItem(root(), SetupTypeId, 0); }
    OB5_Item named(std::uint16_t typeId, const std::string& name) const
    {
        return OB5_findShallowUtf8(setup(), typeId, VID_NAME, name.c_str());
    }
    OB5_Item output(const std::string& name) const { return named(TID_OUTPUT, name); }
    OB5_Item page(std::uint16_t number) const
    {
        return OB5_findShallow(setup(), TID_SCREEN_PAGES, VID_IDNUM, &number);
    }

    DisplayDefinition display;
    Obsidia5::Session session;
    PassiveSetupCheckModel checks;
};
