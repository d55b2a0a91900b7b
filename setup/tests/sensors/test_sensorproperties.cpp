/*
 * Runs SensorProperties objects against setup items and checks what passes between the item's
 * stored values and an XML archive. writeXml and readXml wrap one exchange in a "sensor" element,
 * elementsOf turns written XML back into name and text pairs, and stored reads an item's value by
 * its id. The same serialize methods serve both directions, since the archive's Save or Load mode
 * decides which way the data goes. Many tests compare model().revision() before and after an
 * exchange, so the number must be taken after the item is prepared. The later tests cover the
 * reset trigger of filter channels, the table of sensor kinds, the clamp function and the archive
 * position after an exchange.
 */
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Elements = std::vector<std::pair<std::string, std::string>>;

// One member of every archive form, exchanged with the sensor item in this order.
class EveryFormProperties final : public SensorProperties
{
public:
    // The value in braces is the default that the instance holds. It is neither written to the
    // archive nor stored in the item when the setting is missing; readFrom is what answers it.
    VidProperty<VID_DOUBLE, double> real{0.0};
    // The limit lies below the largest 16-bit number, so 60001 to 65535 fit the type and still
    // come out as 60000.
    VidProperty<VID_MILLISECS, std::uint16_t> millis{2000, VidClamp<60000>};
    // The second type is what the code sees and the third is what the item stores: a stored byte 2
    // is seen as true, and true is stored as byte 1.
    VidProperty<VID_SIGNED, bool, std::uint8_t> flag{false};
    // Stored in one byte, so a number without an enumerator such as 9 is kept, while 256 does not
    // fit and raises.
    VidProperty<VID_COMPARATOR, kelm::EID_cid_enum, std::uint8_t> comparator{kelm::EID_cid_greater};
    VidProperty<VID_TRACK_WIDTH_M, std::uint32_t> width{10};
    VidProperty<VID_SELF_TEST_ICON_INDEX, std::int32_t> icon{0};
    VidPropertyString<VID_VARSTR> text{L"none"};

    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override
    {
        // The order matters when an exchange fails part way: MalformedValuesKeepTheStoredSettings
        // needs real before flag and width after it. The written elements are compared in this
        // order too.
        exchangeSetting(archive, L"real", real, sensor);
        exchangeSetting(archive, L"millis", millis, sensor);
        exchangeSetting(archive, L"flag", flag, sensor);
        exchangeSetting(archive, L"comparator", comparator, sensor);
        exchangeSetting(archive, L"width", width, sensor);
        exchangeSetting(archive, L"icon", icon, sensor);
        exchangeSetting(archive, L"text", text, sensor);
    }
    void serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const override {}
};

// A correct setting, then one bound with a width that its value id does not have.
class WrongWidthProperties final : public SensorProperties
{
public:
    // Exchanged first, so the tests can show that a failure in the second setting leaves this one
    // stored.
    VidProperty<VID_MILLISECS, std::uint16_t> millis{0};
    // VID_DOUBLE is 8 bytes wide and this type has 4, so any typed access to the value fails the
    // engine's size check.
    VidProperty<VID_DOUBLE, std::uint32_t> real{0};

    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override
    {
        exchangeSetting(archive, L"millis", millis, sensor);
        exchangeSetting(archive, L"real", real, sensor);
    }
    void serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const override {}
};

// Adds nothing to its base, so the tests exercise the base's own exchange of the reset trigger.
class ResetFilterProperties final : public FilterWithResetSensorProperties
{
};

// Selects which of the two serialize methods a helper calls. The caller must pass the matching
// item itself, as the helpers do not look it up.
enum class Side
{
    Sensor,
    Channel,
};

std::string writeXml(const SensorProperties& properties, SetupItem& item, Side side = Side::Sensor)
{
    // Save mode makes the exchange read from the item and write to the archive. The outer element
    // is "sensor" for the channel side too, so that elementsOf and readXml can open either result.
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"sensor");
    if (side == Side::Sensor)
        properties.serializeSensor(archive, item);
    else
        properties.serializeChannel(archive, item);
    // The outer element is closed before the text is taken, so the text holds the complete
    // element.
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// The counterpart of writeXml. An exception from parsing or from a setting passes through to the
// test; what was stored in the item before it stays there, because nothing is rolled back.
void readXml(const SensorProperties& properties, SetupItem& item, const std::string& text, Side side = Side::Sensor)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"sensor");
    if (side == Side::Sensor)
        properties.serializeSensor(archive, item);
    else
        properties.serializeChannel(archive, item);
    archive.endElement();
}

std::string sensorXml(const std::string& inner)
{
    // The inner text is inserted as it is, so it must already be well-formed XML. An empty string
    // gives a sensor element in which each setting is missing.
    return "<sensor>" + inner + "</sensor>";
}

// The elements directly inside "sensor", with their texts, in document order.
Elements elementsOf(const std::string& text)
{
    // Parsing the text again lets the tests compare plain values: an escaped ampersand in the XML
    // comes back as "&", and the layout of the document plays no part.
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"sensor");
    Elements out;
    // Each child entered is left again by the endElement at the end of the loop body, whether or
    // not it was recorded. Without that the next call would search inside the child.
    while (archive.enterNextChild()) {
        const std::string name = archive.currentElementName().toUtf8();
        if (!name.empty()) {
            std::string value;
            archive.readUtf8(value);
            out.emplace_back(name, value);
        }
        archive.endElement();
    }
    archive.endElement();
    return out;
}

// T must have the width that the engine declares for the id, or getValueTP raises instead of
// returning false.
template <class T>
T stored(SetupItem& item, std::uint16_t vid)
{
    T value{};
    // EXPECT is used because ASSERT can only stand in a function returning void. If the value is
    // missing, the failure names the id and the test goes on.
    EXPECT_TRUE(item.getValueTP(vid, value)) << vid;
    return value;
}

// Supplies sensor items from a real setup model, so that the engine's own width checks and
// revision count take part in the tests.
class SensorPropertiesTest : public SetupChannelTest
{
protected:
    // The sensor item of a new scalar channel, a real item in a real setup.
    kelm::RCPtr<SetupItem> newSensor()
    {
        // The count gives each channel of a test its own name, "Oil 1", then "Oil 2". It starts
        // again with each test, because googletest builds a new fixture object for each one.
        const kelm::String name = kelm::String::fromUtf8("Oil " + std::to_string(++m_channels));
        kelm::RCPtr<SetupItem> channel(model().addChannelWithTID(TID_SCALAR, name).get());
        return channel->getReference(SensorReference);
    }

    // The sensor item with all of EveryFormProperties' values but those removed.
    kelm::RCPtr<SetupItem> filledSensor()
    {
        kelm::RCPtr<SetupItem> sensor = newSensor();
        // The braced types below fix the stored widths; a plain int literal would be 4 bytes and
        // would not fit the 1-byte and 2-byte ids.
        sensor->insertValueT(VID_DOUBLE, -2.5);
        sensor->insertValueT(VID_MILLISECS, std::uint16_t{1234});
        // True but not 1, so a test can tell the stored byte from the bool made of it.
        sensor->insertValueT(VID_SIGNED, std::uint8_t{2});
        sensor->insertValueT(VID_COMPARATOR, std::uint8_t{9});
        // Above 2147483647, so a detour through a signed 32-bit number would show.
        sensor->insertValueT(VID_TRACK_WIDTH_M, std::uint32_t{4000000000u});
        sensor->insertValueT(VID_SELF_TEST_ICON_INDEX, std::int32_t{-7});
        // Holds a letter outside ASCII and characters that XML may need to escape.
        sensor->setString(VID_VARSTR, L"Öl & \"Wasser\"");
        return sensor;
    }

    // Const, as the exchange methods are: one instance serves any number of items, and the values
    // live in the items.
    const EveryFormProperties m_properties;
    int m_channels = 0;
};

} // namespace

TEST_F(SensorPropertiesTest, DeclaredWidthsOfTheProbeSettings)
{
    // The probe class is only meaningful when its widths are the engine's.
    EXPECT_EQ(OB5_vidSize(VID_DOUBLE, 0), 8u);
    EXPECT_EQ(OB5_vidSize(VID_MILLISECS, 0), 2u);
    EXPECT_EQ(OB5_vidSize(VID_SIGNED, 0), 1u);
    EXPECT_EQ(OB5_vidSize(VID_COMPARATOR, 0), 1u);
    EXPECT_EQ(OB5_vidSize(VID_TRACK_WIDTH_M, 0), 4u);
    EXPECT_EQ(OB5_vidSize(VID_SELF_TEST_ICON_INDEX, 0), 4u);
    // Not part of the probe class; the reset trigger tests rely on this width when they store
    // 16-bit numbers.
    EXPECT_EQ(OB5_vidSize(VID_RESET_TYPE, 0), 2u);
}

TEST_F(SensorPropertiesTest, WritingGivesTheHeldSettingsInTheirArchiveForms)
{
    kelm::RCPtr<SetupItem> sensor = filledSensor();
    // A stored byte 2 is true and written as 1; the enumeration as its stored number, also
    // without a name.
    EXPECT_EQ(elementsOf(writeXml(m_properties, *sensor)),
              (Elements{{"real", "-2.5"},
                        {"millis", "1234"},
                        {"flag", "1"},
                        {"comparator", "9"},
                        {"width", "4000000000"},
                        {"icon", "-7"},
                        {"text", "Öl & \"Wasser\""}}));

    // A setting the item lacks writes no element, even one with a default.
    sensor->deleteValue(VID_MILLISECS);
    sensor->deleteValue(VID_VARSTR);
    sensor->deleteValue(VID_SIGNED);
    // The remaining elements keep their order and close the gaps.
    EXPECT_EQ(elementsOf(writeXml(m_properties, *sensor)),
              (Elements{{"real", "-2.5"}, {"comparator", "9"}, {"width", "4000000000"}, {"icon", "-7"}}));
    EXPECT_TRUE(elementsOf(writeXml(m_properties, *newSensor())).empty());
}

TEST_F(SensorPropertiesTest, WritingChangesNeitherTheItemNorTheInstance)
{
    kelm::RCPtr<SetupItem> sensor = filledSensor();
    // The revision moves when the setup changes, so an equal number afterwards means that nothing
    // was stored.
    const std::int64_t revision = model().revision();
    writeXml(m_properties, *sensor);
    EXPECT_EQ(model().revision(), revision);
    // The item holds 1234, so finding 2000 here shows that the held value was not copied into the
    // instance.
    EXPECT_EQ(m_properties.millis.value, 2000);
    EXPECT_EQ(m_properties.text.value, L"none");
}

TEST_F(SensorPropertiesTest, ReadingStoresOnlyPresentAndDifferentValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One reading into a new sensor item: before prepares the item, inner is read, and check looks
    // at the result.
    struct Case
    {
        const char* what;
        std::string inner;
        // May be null, which leaves the item without any of the settings.
        std::function<void(SetupItem&)> before;
        // Whether the revision must differ after the reading. An equal value has to leave it
        // alone.
        bool writes;
        std::function<void(SetupItem&)> check;
    };
    // Comparison happens on the value as the code sees it. Flag 1 over a stored byte 2 is true
    // over true, so the byte stays 2. NaN is unequal to any number, so 0.0 replaces it; a test
    // such as fabs(a - b) > limit would be false for NaN and would keep it.
    const Case cases[] = {
        {"an absent element creates nothing", "", nullptr, false,
         [](SetupItem& s) {
             // None of the defaults, such as 2000 for millis, may turn into a stored value.
             for (std::uint16_t vid : {VID_DOUBLE, VID_MILLISECS, VID_SIGNED, VID_COMPARATOR, VID_TRACK_WIDTH_M,
                                       VID_SELF_TEST_ICON_INDEX, VID_VARSTR})
                 EXPECT_FALSE(s.hasValue(vid)) << vid;
         }},
        {"an absent element keeps the stored value", "<real>1</real>",
         [](SetupItem& s) { s.insertValueT(VID_MILLISECS, std::uint16_t{7}); }, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint16_t>(s, VID_MILLISECS), 7); }},
        {"an equal value is not written", "<millis>70</millis><text>Oil</text>",
         [](SetupItem& s) {
             // Both settings of the input must match, since a single write would already move the
             // revision.
             s.insertValueT(VID_MILLISECS, std::uint16_t{70});
             s.setString(VID_VARSTR, L"Oil");
         },
         false, [](SetupItem& s) { EXPECT_EQ(s.getString(VID_VARSTR), L"Oil"); }},
        {"a text differing in case is written", "<text>oil</text>",
         [](SetupItem& s) { s.setString(VID_VARSTR, L"Oil"); }, true,
         [](SetupItem& s) { EXPECT_EQ(s.getString(VID_VARSTR), L"oil"); }},
        {"the clamp limits a new value", "<millis>65000</millis>", nullptr, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint16_t>(s, VID_MILLISECS), 60000); }},
        {"the clamp limits a changed value", "<millis>65535</millis>",
         [](SetupItem& s) { s.insertValueT(VID_MILLISECS, std::uint16_t{5}); }, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint16_t>(s, VID_MILLISECS), 60000); }},
        {"zero passes the clamp", "<millis>0</millis>", nullptr, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint16_t>(s, VID_MILLISECS), 0); }},
        {"0.0 over a stored NaN rewrites it", "<real>0.0</real>",
         [nan](SetupItem& s) { s.insertValueT(VID_DOUBLE, nan); }, true,
         [](SetupItem& s) { EXPECT_EQ(stored<double>(s, VID_DOUBLE), 0.0); }},
        {"true over a stored byte 2 is equal", "<flag>1</flag>",
         [](SetupItem& s) { s.insertValueT(VID_SIGNED, std::uint8_t{2}); }, false,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint8_t>(s, VID_SIGNED), 2); }},
        {"false over a stored byte 2 stores 0", "<flag>0</flag>",
         [](SetupItem& s) { s.insertValueT(VID_SIGNED, std::uint8_t{2}); }, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint8_t>(s, VID_SIGNED), 0); }},
        {"true is stored as 1", "<flag>true</flag>", nullptr, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint8_t>(s, VID_SIGNED), 1); }},
        {"an enumeration number without a name is stored as read", "<comparator>9</comparator>", nullptr, true,
         [](SetupItem& s) { EXPECT_EQ(stored<std::uint8_t>(s, VID_COMPARATOR), 9); }},
        {"32-bit numbers keep their range", "<width>4294967295</width><icon>-2147483648</icon>", nullptr, true,
         [](SetupItem& s) {
             // The largest unsigned and the smallest signed 32-bit number: passing either through
             // the other type would change its meaning.
             EXPECT_EQ(stored<std::uint32_t>(s, VID_TRACK_WIDTH_M), 4294967295u);
             EXPECT_EQ(stored<std::int32_t>(s, VID_SELF_TEST_ICON_INDEX), std::numeric_limits<std::int32_t>::min());
         }},
        {"an empty text over none stores the empty text", "<text></text>", nullptr, true,
         [](SetupItem& s) {
             // Presence is checked apart from the content, because an empty element stores a text
             // while a missing element stores nothing.
             EXPECT_TRUE(s.hasValue(VID_VARSTR));
             EXPECT_EQ(s.getString(VID_VARSTR), L"");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kelm::RCPtr<SetupItem> sensor = newSensor();
        if (c.before)
            c.before(*sensor);
        // Taken after the preparation, whose own inserts would otherwise count as writes of the
        // exchange.
        const std::int64_t revision = model().revision();
        readXml(m_properties, *sensor, sensorXml(c.inner));
        EXPECT_EQ(model().revision() != revision, c.writes);
        c.check(*sensor);
    }
}

TEST_F(SensorPropertiesTest, WrittenSettingsReadBackIntoAFreshSetupUnchanged)
{
    kelm::RCPtr<SetupItem> source = filledSensor();
    const std::string text = writeXml(m_properties, *source);
    // The positions count: want is filled in this order, and index 2, VID_SIGNED, is replaced
    // below by the byte that reading back gives.
    const std::uint16_t vids[] = {VID_DOUBLE,        VID_MILLISECS,           VID_SIGNED, VID_COMPARATOR,
                                  VID_TRACK_WIDTH_M, VID_SELF_TEST_ICON_INDEX, VID_VARSTR};
    // Raw bytes are compared rather than typed values, so a wrong width or a changed bit shows as
    // well.
    std::vector<std::vector<std::uint8_t>> want;
    for (std::uint16_t vid : vids)
        source->getBytes(vid, want.emplace_back());
    // The bool is read back as true and stored as 1.
    want[2] = {1};

    // From here model() and newSensor work on another setup. The expected bytes and the text were
    // taken before, so the comparison does not depend on the old one.
    useSetup(newSetupModel(DisplayType));
    kelm::RCPtr<SetupItem> target = newSensor();
    // This setting is present with another value, so the reading has to overwrite it; the others
    // are created.
    target->insertValueT(VID_MILLISECS, std::uint16_t{1});
    readXml(m_properties, *target, text);
    for (std::size_t i = 0; i < std::size(vids); ++i) {
        std::vector<std::uint8_t> got;
        target->getBytes(vids[i], got);
        EXPECT_EQ(got, want[i]) << vids[i];
    }
    // Written again, the same text.
    EXPECT_EQ(writeXml(m_properties, *target), text);
}

TEST_F(SensorPropertiesTest, WrongStoredWidthsRaiseTheSizeTextsAfterTheEarlierSettings)
{
    const WrongWidthProperties wrong;
    // Turns the outcome into a text that can be compared. Running without an exception gives a
    // text too, so a missing error shows as a plain mismatch; exceptions of other types are not
    // caught and fail the test.
    const auto message = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const kelm::InternalException& error) {
            return error.message().toUtf8();
        }
        return std::string("no exception");
    };

    // Writing reads the held value: the read check fails.
    kelm::RCPtr<SetupItem> sensor = newSensor();
    sensor->insertValueT(VID_MILLISECS, std::uint16_t{3});
    sensor->insertValueT(VID_DOUBLE, 1.0);
    EXPECT_EQ(message([&] { writeXml(wrong, *sensor); }), "ValueInterface::getValueTP: incorrect sizeof");
    // Without the value nothing is read, so nothing fails.
    sensor->deleteValue(VID_DOUBLE);
    // With the value gone, the wrong width of the second setting no longer matters, and millis is
    // written as usual.
    EXPECT_EQ(elementsOf(writeXml(wrong, *sensor)), (Elements{{"millis", "3"}}));

    // Reading into an item without the value: the write check fails, after the setting before
    // it was stored.
    EXPECT_EQ(message([&] { readXml(wrong, *sensor, sensorXml("<millis>4</millis><real>5</real>")); }),
              "ValueInterface::insertValueT: incorrect sizeof");
    // The 3 from above became 4 although the exchange failed later.
    EXPECT_EQ(stored<std::uint16_t>(*sensor, VID_MILLISECS), 4);
    EXPECT_FALSE(sensor->hasValue(VID_DOUBLE));
    // Reading into an item holding it: the comparison's read fails first.
    sensor->insertValueT(VID_DOUBLE, 1.0);
    EXPECT_EQ(message([&] { readXml(wrong, *sensor, sensorXml("<real>5</real>")); }),
              "ValueInterface::getValueTP: incorrect sizeof");
    // The failed comparison comes before any write, so the old value survives.
    EXPECT_EQ(stored<double>(*sensor, VID_DOUBLE), 1.0);
}

TEST_F(SensorPropertiesTest, MalformedValuesKeepTheStoredSettings)
{
    // The archive refuses a boolean that is no boolean: the exchange ends there, the settings
    // before it stored, those after it not.
    kelm::RCPtr<SetupItem> sensor = newSensor();
    // Stored beforehand so that the check below can tell an untouched flag from a newly stored
    // one.
    sensor->insertValueT(VID_SIGNED, std::uint8_t{0});
    EXPECT_THROW(readXml(m_properties, *sensor, sensorXml("<real>2.5</real><flag>maybe</flag><width>9</width>")),
                 kelm::Exception);
    EXPECT_EQ(stored<double>(*sensor, VID_DOUBLE), 2.5);
    EXPECT_EQ(stored<std::uint8_t>(*sensor, VID_SIGNED), 0);
    EXPECT_FALSE(sensor->hasValue(VID_TRACK_WIDTH_M));

    // A text that is no number of the setting's type, its range included, raises the archive's
    // conversion error and leaves the stored value alone: a wrapped number would be stored as
    // if it were the setting. A blank text is read like a missing one.
    struct Case
    {
        const char* inner;
        bool raises;
    };
    // The numbers out of range would wrap to believable values: 70000 to 4464 in 16 bits, 256 to 0
    // in 8 bits, 2147483648 to -2147483648. The last two cases are blank and must pass without an
    // error.
    const Case cases[] = {
        {"<real>abc</real>", true},         {"<real>1e999</real>", true},        {"<millis>x</millis>", true},
        {"<millis>70000</millis>", true},   {"<millis>-1</millis>", true},       {"<millis>12ms</millis>", true},
        {"<width>-</width>", true},         {"<width>4294967296</width>", true}, {"<icon>seven</icon>", true},
        {"<icon>2147483648</icon>", true},  {"<comparator>256</comparator>", true},
        {"<millis></millis>", false},       {"<comparator> </comparator>", false},
    };
    // One item serves the whole table. No case may change it, so the checks after the loop still
    // expect the values of filledSensor.
    sensor = filledSensor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        const std::int64_t revision = model().revision();
        if (c.raises)
            EXPECT_THROW(readXml(m_properties, *sensor, sensorXml(c.inner)), kelm::BadStringConversion);
        else
            EXPECT_NO_THROW(readXml(m_properties, *sensor, sensorXml(c.inner)));
        // Holds for the raising and for the blank cases: neither may store anything.
        EXPECT_EQ(model().revision(), revision);
    }
    EXPECT_EQ(stored<double>(*sensor, VID_DOUBLE), -2.5);
    EXPECT_EQ(stored<std::uint16_t>(*sensor, VID_MILLISECS), 1234);
    EXPECT_EQ(stored<std::uint32_t>(*sensor, VID_TRACK_WIDTH_M), 4000000000u);
    EXPECT_EQ(stored<std::int32_t>(*sensor, VID_SELF_TEST_ICON_INDEX), -7);
    EXPECT_EQ(stored<std::uint8_t>(*sensor, VID_COMPARATOR), 9);
}

TEST_F(SensorPropertiesTest, ExchangeAnswersTheSettingsValue)
{
    kelm::RCPtr<SetupItem> sensor = newSensor();
    // Calls exchangeSetting directly, because serializeSensor drops its result.
    const auto readMillis = [&](const char* text) {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        const std::string xml = sensorXml(text);
        archive.parse(xml.data(), xml.data() + xml.size());
        archive.beginElement(L"sensor");
        const std::optional<std::uint16_t> value = exchangeSetting(archive, L"millis", m_properties.millis, *sensor);
        archive.endElement();
        return value;
    };
    // A missing element gives no value rather than the default 2000.
    EXPECT_EQ(readMillis(""), std::nullopt);
    // The answer is the value after the clamp, which is also what the item now holds.
    EXPECT_EQ(readMillis("<millis>61000</millis>"), std::optional<std::uint16_t>(60000));
    // The item already holds 60000, so there is no difference to store, yet the value is still
    // answered.
    EXPECT_EQ(readMillis("<millis>60000</millis>"), std::optional<std::uint16_t>(60000));
    EXPECT_EQ(heldSetting(m_properties.millis, *sensor), std::optional<std::uint16_t>(60000));
    sensor->deleteValue(VID_MILLISECS);
    // The two ways to read differ on a missing value: heldSetting reports that there is none,
    // readFrom falls back to the default.
    EXPECT_EQ(heldSetting(m_properties.millis, *sensor), std::nullopt);
    EXPECT_EQ(m_properties.millis.readFrom(*sensor), 2000);
}

TEST_F(SensorPropertiesTest, ResetTriggerTravelsByItsUntranslatedName)
{
    const ResetFilterProperties filter;
    kelm::RCPtr<SetupItem> channel(model().addChannelWithTID(TID_MIN, L"Lowest").get());

    struct WriteCase
    {
        // Empty means that the channel item does not hold the value at all.
        std::optional<std::uint16_t> storedValue;
        const char* name;
    };
    // Unlike the other settings, the trigger writes its element even when the item lacks the
    // value, then with the name of number 0. Number 9 has no name and gives an empty element.
    const WriteCase writes[] = {
        {std::nullopt, "Rising Edge"}, {1, "Falling Edge"}, {2, "Level: ON"},
        {3, "Level: OFF"},             {4, "Any Edge"},     {9, ""},
    };
    for (const WriteCase& c : writes) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored, so that a case without a value finds none.
        channel->deleteValue(VID_RESET_TYPE);
        if (c.storedValue)
            channel->insertValueT(VID_RESET_TYPE, *c.storedValue);
        EXPECT_EQ(elementsOf(writeXml(filter, *channel, Side::Channel)), (Elements{{"reset_type", c.name}}));
        // The sensor side has nothing to exchange.
        EXPECT_TRUE(elementsOf(writeXml(filter, *channel)).empty());
    }

    // Reads inner over the stored number before and expects after; writes tells whether the
    // revision must move.
    struct ReadCase
    {
        std::string inner;
        std::uint16_t before;
        std::uint16_t after;
        bool writes;
    };
    // Names are matched without regard to case, so "level: off" gives 3. An unknown, empty or
    // missing name gives 0 and replaces the stored number, where the other settings would keep
    // theirs: a missing element over 4 stores 0. Over a stored 0 there is nothing to write.
    const ReadCase reads[] = {
        {"<reset_type>Any Edge</reset_type>", 0, 4, true},
        {"<reset_type>level: off</reset_type>", 0, 3, true},
        {"<reset_type>FALLING EDGE</reset_type>", 1, 1, false},
        {"<reset_type>Sideways</reset_type>", 2, 0, true},
        {"<reset_type></reset_type>", 3, 0, true},
        {"", 4, 0, true},
        {"", 0, 0, false},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.inner);
        channel->insertValueT(VID_RESET_TYPE, c.before);
        const std::int64_t revision = model().revision();
        readXml(filter, *channel, sensorXml(c.inner), Side::Channel);
        EXPECT_EQ(stored<std::uint16_t>(*channel, VID_RESET_TYPE), c.after);
        EXPECT_EQ(model().revision() != revision, c.writes);
    }
    // An absent element over an item without the value stores the rising edge.
    channel->deleteValue(VID_RESET_TYPE);
    readXml(filter, *channel, sensorXml(""), Side::Channel);
    EXPECT_EQ(stored<std::uint16_t>(*channel, VID_RESET_TYPE), 0);
}

TEST_F(SensorPropertiesTest, ResetTriggerNamesIgnoreTheTranslationHook)
{
    // The hook is shared by the whole process, so it is removed again before the results are
    // checked.
    kelm::TextHook& hook = kelm::textHookInstance();
    // Marks each translated text: a translated name would be written as "xx Rising Edge".
    hook.install(nullptr, [](void*, const kelm::String& text) { return kelm::String(L"xx ") + text; });
    const ResetFilterProperties filter;
    kelm::RCPtr<SetupItem> channel(model().addChannelWithTID(TID_AVERAGE, L"Mean").get());
    const Elements written = elementsOf(writeXml(filter, *channel, Side::Channel));
    // Starting from 0 makes the outcome clear: if the names were matched in translated form,
    // "Level: ON" would be unknown and leave 0 instead of 2.
    channel->insertValueT(VID_RESET_TYPE, std::uint16_t{0});
    readXml(filter, *channel, sensorXml("<reset_type>Level: ON</reset_type>"), Side::Channel);
    hook.remove();
    EXPECT_EQ(written, (Elements{{"reset_type", "Rising Edge"}}));
    EXPECT_EQ(stored<std::uint16_t>(*channel, VID_RESET_TYPE), 2);
}

TEST(SensorPropertiesRegistry, KindsPointAtTheirOneInstance)
{
    const std::vector<SensorKind>& kinds = sensorKindTable();
    EXPECT_EQ(kinds.front().properties, nullptr);
    // Collects the instances seen so far; insert reports false in second when a pointer is already
    // there, which reveals two kinds sharing one. Null pointers are left out, as more than one
    // kind may have none.
    std::set<const SensorProperties*> instances;
    for (const SensorKind& kind : kinds) {
        SCOPED_TRACE(kind.name.toUtf8());
        // The table and the lookup by type id must give the same pointer.
        EXPECT_EQ(kind.properties, sensorPropertiesOf(kind.typeId));
        if (kind.properties) {
            EXPECT_TRUE(instances.insert(kind.properties).second) << "shared with another kind";
        }
    }
    // Ids without properties answer null, so callers have to test the pointer before using it.
    for (const std::uint16_t typeId : {std::uint16_t{0}, std::uint16_t{999}, TID_OUTPUT, TID_FT_IOPAIR})
        EXPECT_EQ(sensorPropertiesOf(typeId), nullptr) << typeId;
    EXPECT_EQ(findSensorKind(999).properties, nullptr);
}

TEST_F(SensorPropertiesTest, KindsWithoutSettingsExchangeNothing)
{
    const std::uint16_t typeIds[] = {TID_ETA_SSR,   TID_FREEZE,         TID_TIME_OF_DAY,    TID_INTEGRATOR,
                                     TID_STOPWATCH, TID_IF_SENSOR,      TID_PDU_CONTROL,    TID_HISTORY_STRING,
                                     TID_MENU_SSR,  TID_ODOMETER_SSR};
    // Elements of other kinds' settings that a careless exchange might pick up.
    const std::string inner = "<factor>2</factor><reset_type>Any Edge</reset_type><mask>255</mask>"
                              "<timeout_ms>5</timeout_ms><script>$1</script>";
    kelm::RCPtr<SetupItem> channel(model().addChannelWithTID(TID_SCALAR, L"Plain").get());
    kelm::RCPtr<SetupItem> sensor = channel->getReference(SensorReference);
    // Gives the item a value to hold, so that the writing below is also tried on an item that is
    // not empty.
    sensor->insertValueT(VID_MULTIPLIER, 3.0);
    for (const std::uint16_t typeId : typeIds) {
        SCOPED_TRACE(typeId);
        const SensorProperties* properties = sensorPropertiesOf(typeId);
        // ASSERT ends the test here, because the pointer is dereferenced below.
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(findSensorKind(typeId).properties, properties);
        EXPECT_TRUE(elementsOf(writeXml(*properties, *sensor)).empty());
        EXPECT_TRUE(elementsOf(writeXml(*properties, *channel, Side::Channel)).empty());
        // One number covers both readings, the sensor's and the channel's. The items are reused
        // for the next kind, which works as long as nothing is stored.
        const std::int64_t revision = model().revision();
        readXml(*properties, *sensor, sensorXml(inner));
        readXml(*properties, *channel, sensorXml(inner), Side::Channel);
        EXPECT_EQ(model().revision(), revision);
    }
}

TEST(VidClampTest, LimitsAtN)
{
    struct Case
    {
        std::uint16_t in;
        std::uint16_t at5000;
        std::uint16_t at60000;
    };
    // The values lie just below, at and just above each limit, plus both ends of the 16-bit range.
    // 5001 becomes 5000 under the lower limit and passes unchanged under the higher one.
    const Case cases[] = {{0, 0, 0}, {4999, 4999, 4999}, {5000, 5000, 5000}, {5001, 5000, 5001},
                          {60000, 5000, 60000}, {60001, 5000, 60000}, {65535, 5000, 60000}};
    for (const Case& c : cases) {
        EXPECT_EQ(VidClamp<5000>(c.in), c.at5000) << c.in;
        EXPECT_EQ(VidClamp<60000>(c.in), c.at60000) << c.in;
    }
}

TEST_F(SensorPropertiesTest, ExchangesLeaveTheArchiveWhereTheyFoundIt)
{
    // Missing elements count as levels of their own: an exchange that left one open would make
    // the caller read the next element in the wrong place.
    const ResetFilterProperties filter;
    kelm::RCPtr<SetupItem> sensor = newSensor();
    // No setting, one setting, two with gaps between them, and an element that no setting asks
    // for.
    const std::string inners[] = {"", "<millis>5</millis>", "<flag>1</flag><text>t</text>", "<other/>"};
    for (const std::string& inner : inners) {
        SCOPED_TRACE(inner);
        const std::string text =
            "<root><sensor>" + inner + "</sensor><channel>" + inner + "</channel><tail>7</tail></root>";
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        ASSERT_TRUE(archive.beginElement(L"root"));
        ASSERT_TRUE(archive.beginElement(L"sensor"));
        m_properties.serializeSensor(archive, *sensor);
        archive.endElement();
        // If an exchange had left a level open, the endElement above would have closed that level
        // instead of the sensor element, and this search would run inside it and fail.
        ASSERT_TRUE(archive.beginElement(L"channel"));
        // Takes the sensor item although it is the channel side; the test looks at the archive
        // position, not at what is stored.
        filter.serializeChannel(archive, *sensor);
        archive.endElement();
        // Starts at a number other than the expected 7, so the value must really come from the
        // element.
        int tail = 0;
        EXPECT_TRUE(archive.serializeChild(L"tail", tail));
        EXPECT_EQ(tail, 7);
        archive.endElement();
    }
}
