/*
 * Checks that settings properties carry program state to a settings store and back. A property
 * pairs a key with a getter and a setter, or with one XML serializer that works in both
 * directions; a collection saves and loads its properties together. Most tests use a small
 * in-memory store that logs the keys it is given, while the test of empty values uses the real
 * one. A null value removes a key, an empty value is not saved, and an absent key leaves the
 * program's state as it was.
 */
#include "xml/kelm_settingsproperty.h"

#include "data/kelm_archiveexception.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsstore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using kelm::Variant;

namespace {

// A store in memory, with the interface's rules: null removes, equal changes nothing.
class MemorySettings : public kelm::ISettings
{
public:
    bool setValue(const String& key, const Variant& value) override
    {
        // Logged before any check, so the log also holds keys whose value turns out to be
        // unchanged.
        log.push_back(key);
        if (value.kind() == kelm::VariantKind::Null) {
            // Presence has to be read before the removal, because remove() reports nothing back.
            const bool had = values.contains(key);
            remove(key);
            return had;
        }
        auto [it, inserted] = values.try_emplace(key, value);
        // A new key skips this test through inserted and counts as a change; an equal value on an
        // existing key returns false.
        if (!inserted && it->second == value)
            return false;
        it->second = value;
        return true;
    }
    Variant value(const String& key, const Variant& defaultValue) override
    {
        const auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    void remove(const String& key) override { values.erase(key); }

    std::map<String, Variant> values;
    std::vector<String> log;
};

// Window state an XML setting carries: a scale and a list of names.
struct PanelState
{
    int scale = 100;
    std::vector<String> names;

    // One function serves saving and loading, so the order and names used for both cannot drift
    // apart.
    void serialize(kelm::Archive& archive)
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"panel"));
        archive.serializeAttribute(L"scale", scale);
        archive.serializeSequence(names);
    }
};

} // namespace

TEST(SettingsProperties, FirstRunAppliesNothingAndSavesInOrder)
{
    MemorySettings store;
    int scale = 7;
    bool autofit = true;
    kelm::SettingsProperties properties;
    properties.addLambda(
        L"Screen/scale", [&] { return Variant(scale); }, [&](const Variant& v) { scale = v.toInt32(); });
    properties.addLambda(
        L"Screen/autofit", [&] { return Variant(autofit); }, [&](const Variant& v) { autofit = v.toBool(); });
    // The store is still empty, so neither setter runs and the initial 7 and true remain.
    properties.load(store);
    EXPECT_EQ(scale, 7);
    EXPECT_TRUE(autofit);

    properties.save(store);
    EXPECT_EQ(store.log, (std::vector<String>{L"Screen/scale", L"Screen/autofit"}));
    // Both variables are changed so that the values seen after the load must come from the store.
    scale = 1;
    autofit = false;
    properties.load(store);
    EXPECT_EQ(scale, 7);
    EXPECT_TRUE(autofit);
}

TEST(SettingsProperties, NullValueRemovesTheKey)
{
    MemorySettings store;
    store.values[L"k"] = Variant(3);
    kelm::SettingsPropertyLambda property(L"k", [] { return Variant(nullptr); }, nullptr);
    EXPECT_EQ(property.defaultValue().kind(), kelm::VariantKind::Null);
    property.save(store);
    EXPECT_FALSE(store.values.contains(L"k"));

    // A stored value and no setter: the standard error.
    store.values[L"k"] = Variant(3);
    // The throw needs the stored value: for an absent key load() does not reach the setter.
    EXPECT_THROW(property.load(store), std::bad_function_call);
}

// The real store replaces a value with an empty one; saving must not hand it one.
TEST(SettingsProperties, EmptyValueLeavesTheStoredValueAlone)
{
    kelm::Settings store;
    store.setValue(L"empty", Variant(3));
    store.setValue(L"null", Variant(4));
    kelm::SettingsProperties properties;
    properties.addLambda(L"empty", [] { return Variant(); }, nullptr);
    properties.addLambda(L"null", [] { return Variant(nullptr); }, nullptr);
    properties.addLambda(L"value", [] { return Variant(5); }, nullptr);
    properties.save(store);
    EXPECT_EQ(store.value(L"empty", Variant()), Variant(3));
    EXPECT_EQ(store.value(L"null", Variant()).kind(), kelm::VariantKind::Empty);   // removed
    EXPECT_EQ(store.value(L"value", Variant()), Variant(5));

    // A key the store lacks stays absent.
    kelm::Settings fresh;
    properties.properties().front()->save(fresh);
    // The default passed here is Null, not Empty, so a stored empty value would show up as kind
    // Empty and fail the check.
    EXPECT_EQ(fresh.value(L"empty", Variant(nullptr)).kind(), kelm::VariantKind::Null);
}

TEST(SettingsProperties, XmlSettingGivesTheSerializerItsStateBack)
{
    MemorySettings store;
    PanelState state{150, {L"a", L" b "}};
    auto property = std::make_shared<kelm::SettingsPropertySerializeXml>(
        L"Panel/state", [&state](kelm::ArchiveXml& archive) { state.serialize(archive); });
    kelm::SettingsProperties properties;
    properties.add(property);
    properties.save(store);
    ASSERT_EQ(store.values.at(L"Panel/state").kind(), kelm::VariantKind::String);

    // Resets the scale to 100 and clears the names, so 150 and both names, blanks around "b"
    // included, must come from the stored XML.
    state = {};
    properties.load(store);
    EXPECT_EQ(state.scale, 150);
    EXPECT_EQ(state.names, (std::vector<String>{L"a", L" b "}));

    store.values[L"Panel/state"] = Variant(String(L"<panel scale=\"1\"><item>"));
    // The stored text breaks off inside an open element; the archive's error passes through load()
    // to the caller.
    EXPECT_THROW(properties.load(store), kelm::ArchiveCorruptedException);
}

TEST(SettingsProperties, ApplicationStoreThroughTheSeam)
{
    int value = 0;
    kelm::SettingsProperties properties;
    properties.addLambda(L"k", [&] { return Variant(value); }, [&](const Variant& v) { value = v.toInt32(); });
    kelm::setApplicationSettings(nullptr);
    properties.saveToApp();   // no store yet: nothing happens

    MemorySettings store;
    kelm::setApplicationSettings(&store);
    value = 4;
    properties.saveToApp();
    value = 0;
    properties.loadFromApp();
    // The application holds a plain pointer to a local store, so it is cleared before that store
    // goes out of scope.
    kelm::setApplicationSettings(nullptr);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(store.values.size(), 1u);
}
