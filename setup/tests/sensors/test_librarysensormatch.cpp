// Whether a channel's sensor is still its library entry: the matcher over setup and library
// items, the library's look-up by name, and the range of a predefined channel.
#include "support/test_setupchannelfixture.h"

#include "sensors/setup_librarysensormatch.h"
#include "sensors/setup_sensorlibrary.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "testsupport.h"

#include "data/kelm_uuid.h"
#include "system/kelm_path.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Returns the new item as the last child of its type. The check is an EXPECT because a fatal
// assertion cannot be used in a function that returns a value.
OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

void putDouble(OB5_Item item, std::uint16_t vid, double value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

// A function sensor of the library: name, identifier, scaling, two pairs (the second with a
// group below it), and its description.
OB5_Item addCurve(OB5_Item library, const char* nameBytes, double secondOutput)
{
    // Values and children are added in a fixed order, and that order matters: the matcher treats
    // the same values in another order as a difference. The name is stored with its terminating
    // zero.
    const OB5_Item curve = append(library, TID_FUNCTION);
    // The name as stored bytes: older libraries hold code page 1252.
    OB5_setValue(curve, VID_NAME, nameBytes, std::string(nameBytes).size() + 1);
    // The curves made here share this identifier, so it cannot tell two entries apart.
    OB5_setUtf8(curve, VID_UUID_STR, "00112233445566778899AABBCCDDEEFF");
    putDouble(curve, VID_MULTIPLIER, 2.0);
    // The pairs are 0 to 0 and 100 to secondOutput. Two curves of the same name differ only by
    // that last output.
    for (const auto& [input, output] : {std::pair{0.0, 0.0}, std::pair{100.0, secondOutput}}) {
        const OB5_Item pair = append(curve, TID_FT_IOPAIR);
        putDouble(pair, VID_FTI_DOUBLE, input);
        putDouble(pair, VID_FTO_DOUBLE, output);
    }
    // Sits two levels below the sensor, so a comparison that stopped at the pairs would miss a
    // change in it.
    OB5_setUtf8(append(OB5_getItem(curve, TID_FT_IOPAIR, 1), TID_GROUP), VID_NAME, "deep");
    OB5_setUtf8(append(curve, TID_NOTES), VID_LONG_VARSTR, "From the library");
    return curve;
}

} // namespace

// Keeps the library in a storage session of its own, apart from the setup of the base fixture.
// Sensors are copied from the one into the other and then matched against the entry they came
// from.
class LibrarySensorMatchTest : public SetupChannelTest
{
protected:
    LibrarySensorMatchTest()
    {
        m_library = append(OB5_getRoot(m_session.handle()), TID_SENSOR_LIBRARY);
        // The byte E9 is é in code page 1252 and not valid UTF-8 on its own, which makes the
        // stored name differ in bytes from the same name written as UTF-8.
        m_entry = addCurve(m_library, "Caf\xe9", 50.0);
    }

    // A copy of the entry in the setup, changed by the edit.
    kelm::RCPtr<SetupItem> copyOf(OB5_Item entry, const std::function<void(SetupItem&)>& change = {})
    {
        // The copy and its change happen within one edit. An empty function tests false, which
        // leaves the copy as it was made.
        return edit([&] {
            kelm::RCPtr<SetupItem> sensor = setupItem().appendCopyOf(entry);
            if (change)
                change(*sensor);
            return sensor;
        });
    }

    // Owns the storage that m_library and m_entry point into, so it has to live as long as they
    // are used.
    Obsidia5::Session m_session;
    OB5_Item m_library;
    OB5_Item m_entry;
};

// The identifier, the description and the encoding of the name may differ at the top of the
// sensor. The same kinds of change below the top, as on a pair, make it another sensor.
TEST_F(LibrarySensorMatchTest, WhatEveryCopyChangesIsIgnoredAndNothingElse)
{
    // Lives outside the table because some of the changes capture it by reference and run only in
    // the loop below.
    const auto pairAt = [](SetupItem& sensor, int index) { return sensor.childAt(TID_FT_IOPAIR, index); };
    struct Case
    {
        const char* what;
        std::function<void(SetupItem&)> change;
        bool matches;
    } cases[] = {
        {"an unchanged copy", {}, true},
        {"a fresh identifier and a description of its own",
         [](SetupItem& s) {
             s.setUuid(kelm::Uuid(kelm::Uuid::Create));
             s.childAt(TID_NOTES, 0)->setString(VID_LONG_VARSTR, L"Mine");
             s.insertChild(TID_NOTES, -1)->setString(VID_LONG_VARSTR, L"More");
         },
         true},
        {"no description", [](SetupItem& s) { s.removeChild(TID_NOTES, 0); }, true},
        {"the name as UTF-8 text", [](SetupItem& s) { s.setString(VID_NAME, L"Caf\u00e9"); }, true},
        {"one byte changed",
         [](SetupItem& s) {
             std::vector<std::uint8_t> bytes;
             s.getBytes(VID_MULTIPLIER, bytes);
             // Flips one bit. With little-endian doubles it is the lowest of the fraction, turning
             // 2.0 into about 2.0000000000000004, so the comparison has no tolerance. The -0.0
             // case goes further: the numbers are equal and only the bytes differ.
             bytes[0] ^= 1;
             s.setBytes(VID_MULTIPLIER, bytes);
         },
         false},
        {"-0.0 for 0.0", [&](SetupItem& s) { pairAt(s, 0)->insertValueT(VID_FTO_DOUBLE, -0.0); }, false},
        {"one value more", [](SetupItem& s) { s.insertValueT(VID_OFFSET, 0.0); }, false},
        {"the same values in another order",
         [](SetupItem& s) {
             std::vector<std::uint8_t> bytes;
             s.getBytes(VID_NAME, bytes);
             // Deleting the name and setting the same bytes again moves it behind the other
             // values. The contents are unchanged and only the order differs.
             s.deleteValue(VID_NAME);
             s.setBytes(VID_NAME, bytes);
         },
         false},
        {"no identifier", [](SetupItem& s) { s.deleteValue(VID_UUID_STR); }, true},
        {"the second pair's output", [&](SetupItem& s) { pairAt(s, 1)->insertValueT(VID_FTO_DOUBLE, 51.0); }, false},
        {"one pair more", [](SetupItem& s) { s.insertChild(TID_FT_IOPAIR, -1); }, false},
        {"an identifier below the top",
         [&](SetupItem& s) { pairAt(s, 0)->setString(VID_UUID_STR, L"00112233445566778899AABBCCDDEEFF"); }, false},
        {"a description below the top", [&](SetupItem& s) { pairAt(s, 1)->insertChild(TID_NOTES, -1); }, false},
        {"a deeper value", [&](SetupItem& s) { pairAt(s, 1)->childAt(TID_GROUP, 0)->setString(VID_NAME, L"Deep"); },
         false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh copy, so one change cannot carry over into the next.
        const kelm::RCPtr<SetupItem> sensor = copyOf(m_entry, c.change);
        EXPECT_EQ(LibrarySensorMatcher(m_entry).matches(*sensor), c.matches) << c.what;
    }
}

TEST_F(LibrarySensorMatchTest, ChildTypesMustComeInTheSameOrder)
{
    // Groups are ordered by the type's first child: a group before the pairs is another layout.
    const OB5_Item reordered = append(m_library, TID_FUNCTION);
    OB5_setUtf8(append(reordered, TID_GROUP), VID_NAME, "g");
    append(reordered, TID_FT_IOPAIR);
    // Removing the only group and adding it again puts groups behind the pairs. The copy then
    // holds the same children as the entry, with the two types in the other order.
    const kelm::RCPtr<SetupItem> sensor = copyOf(reordered, [](SetupItem& s) {
        s.removeChild(TID_GROUP, 0);
        s.insertChild(TID_GROUP, -1)->setString(VID_NAME, L"g");
    });
    LibrarySensorMatcher matcher(reordered);
    // These checks narrow down the cause: the sensor's own values agree, and so do the children
    // when the types to compare are named. Only the order of the types is left to make
    // childrenEqual, and with it matches, fail.
    EXPECT_TRUE(matcher.valuesEqualIgnoringUuid(*sensor));
    EXPECT_FALSE(matcher.childrenEqual(*sensor, reordered));
    EXPECT_TRUE(matcher.childrenOfTypesEqual({TID_GROUP, TID_FT_IOPAIR}, *sensor, reordered));
    EXPECT_FALSE(matcher.matches(*sensor));
}

// A look-up has to pass over an entry of the wrong type and one with other contents before it
// reaches the right one, and must not go on to the later copy.
TEST_F(LibrarySensorMatchTest, TheLibraryFindsTheFirstEntryOfTheNameThatMatches)
{
    // In load order: a scalar of the name with the curve's values, a changed curve of the
    // name, the curve, one of another name, a second copy of the curve.
    Obsidia5::Session file;
    const OB5_Item library = append(OB5_getRoot(file.handle()), TID_SENSOR_LIBRARY);
    const OB5_Item scalar = addCurve(library, "Caf\xe9", 50.0);
    // The type is changed after the item is filled, so the scalar differs from the curve in
    // nothing else.
    OB5_changeTid(scalar, TID_SCALAR);
    addCurve(library, "Caf\xe9", 60.0);
    const OB5_Item entry = addCurve(library, "Caf\xe9", 50.0);
    addCurve(library, "Other", 50.0);
    addCurve(library, "Caf\xe9", 50.0);
    testsupport::TempDir folder;
    // The library is loaded from a file, so the entries built above have to be saved first.
    ASSERT_EQ(file.saveToFile((folder / "sensors.library").wstring()), OB5_OK);
    SensorLibrary sensors;
    sensors.load(kelm::pathFromFs(folder / "sensors.library"));
    // The loaded library has a session of its own. A found entry must be compared with the items
    // in there, not with those of the session that wrote the file.
    const OB5_Item loaded = OB5_getItem(OB5_getRoot(sensors.session().handle()), TID_SENSOR_LIBRARY, 0);

    // The fresh identifier makes sure the entry is found by name and contents.
    const kelm::RCPtr<SetupItem> sensor = copyOf(entry, [](SetupItem& s) { s.setUuid(kelm::Uuid(kelm::Uuid::Create)); });
    const SensorLibraryItemPtr found = sensors.findEntry(*sensor);
    ASSERT_TRUE(found);
    // Index 1 counts functions only: the curve with 60 is 0, the matching one is 1, "Other" is 2
    // and the second copy is 3. The scalar is not among them.
    EXPECT_EQ(found->item, OB5_getItem(loaded, TID_FUNCTION, 1));
    // The matcher compares contents only; the type is the library's to check.
    EXPECT_TRUE(LibrarySensorMatcher(OB5_getItem(loaded, TID_SCALAR, 0)).matches(*sensor));

    // The name still fits several entries, but none has a multiplier of 3, so nothing is found.
    const kelm::RCPtr<SetupItem> changed = copyOf(entry, [](SetupItem& s) { s.insertValueT(VID_MULTIPLIER, 3.0); });
    EXPECT_FALSE(sensors.findEntry(*changed));
}

TEST_F(LibrarySensorMatchTest, APredefinedRangeFillsOnlyWhatIsMissing)
{
    struct Case
    {
        const char* what;
        PredefinedSensorRange range;
        std::vector<double> stored;   // VID_MIN, VID_MAX; NaN: absent
        double wantMin;
        double wantMax;
    };
    // NaN stands for a value that is not there. It never compares equal, not even to itself, so
    // the code below has to ask isnan.
    const double absent = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"both missing", {true, -10.0, 120.0}, {absent, absent}, -10.0, 120.0},
        {"a maximum kept", {true, -10.0, 120.0}, {absent, 50.0}, -10.0, 50.0},
        {"a minimum kept", {true, -10.0, 120.0}, {3.0, absent}, 3.0, 120.0},
        {"no range", {false, -10.0, 120.0}, {absent, absent}, absent, absent},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        const OB5_Item sensor = append(OB5_getRoot(session.handle()), TID_SCALAR);
        if (!std::isnan(c.stored[0]))
            putDouble(sensor, VID_MIN, c.stored[0]);
        if (!std::isnan(c.stored[1]))
            putDouble(sensor, VID_MAX, c.stored[1]);
        // Each limit is filled on its own: with a stored maximum of 50 and a range of -10 to 120,
        // the result is -10 to 50.
        applyPredefinedSensorRange(c.range, sensor);
        const auto read = [&](std::uint16_t vid) {
            double value = absent;
            // A value of another size than a double reads as absent.
            return OB5_getValue(sensor, vid, &value, sizeof value) == sizeof value ? value : absent;
        };
        for (const auto& [vid, want] : {std::pair{VID_MIN, c.wantMin}, std::pair{VID_MAX, c.wantMax}}) {
            // Absence is checked by the value's handle and not by reading, because a value stored
            // in the wrong size would also read as absent.
            if (std::isnan(want))
                EXPECT_EQ(OB5_valueHandle(sensor, vid), nullptr) << c.what;
            else
                EXPECT_EQ(read(vid), want) << c.what;
        }
    }
    // A null sensor must be accepted; the call only has to return.
    applyPredefinedSensorRange({true, 1.0, 2.0}, nullptr);
}
