// Channels of a real setup exchanged with a real XML archive the way a setup's export and import
// do it: the channel's element holds the channel exchange and a "sensor" element the sensor
// exchange, both by the instance registered for the sensor's type id. The import runs as one
// undo step.
#pragma once

#include "document/setup_colourmap.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorproperties.h"
#include "sensors/setup_sensorsettingslogic.h"
#include "sensors/setup_sensorsettingsscaling.h"
#include "sensors/setup_sensorsettingstables.h"
#include "support/test_setupchannelfixture.h"

#include "storage_bitstring.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SensorSettingsTest : public SetupChannelTest
{
public:
    struct Channel
    {
        kelm::RCPtr<SetupItem> item;
        kelm::RCPtr<SetupItem> sensor;
    };

protected:
    Channel channelOf(std::uint16_t sensorType, const char* name)
    {
        kelm::RCPtr<SetupItem> item(model().addChannelWithTID(sensorType, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item);
        kelm::RCPtr<SetupItem> sensor = item ? item->getReference(SensorReference) : nullptr;
        EXPECT_TRUE(sensor);
        return {item, sensor};
    }

    // An output channel and a sensor item of the type that it does not reference, as fresh as the
    // setup makes them. Without a name each is named anew, as channel names must differ.
    Channel pairOf(std::uint16_t sensorType, const char* name = nullptr)
    {
        const std::string numbered = "Channel " + std::to_string(++m_pairs);
        if (name == nullptr)
            name = numbered.c_str();
        Channel pair;
        pair.item = output(name);
        pair.sensor = edit([&] { return createSensorItem(setupItem(), kelm::String::fromUtf8(name), sensorType); });
        return pair;
    }

    static kelm::RCPtr<SetupItem> appendEntry(const kelm::RCPtr<SetupItem>& item)
    {
        kelm::RCPtr<SetupItem> entry = item->insertChild(TID_GROUP, -1);
        EXPECT_TRUE(entry);
        return entry;
    }

    template <class T>
    static T stored(SetupItem& item, std::uint16_t vid)
    {
        T value{};
        EXPECT_TRUE(item.getValueTP(vid, value)) << vid;
        return value;
    }

    static kelm::RCPtr<SetupItem> entryOf(const kelm::RCPtr<SetupItem>& item, std::int32_t index)
    {
        kelm::RCPtr<SetupItem> entry = item->childAt(TID_GROUP, index);
        EXPECT_TRUE(entry) << index;
        return entry;
    }

    static std::string channelXml(const std::string& channelInner, const std::string& sensorInner = {})
    {
        return "<channel>" + channelInner + "<sensor>" + sensorInner + "</sensor></channel>";
    }

    static SetupItemImpl& impl(const kelm::RCPtr<SetupItem>& item) { return dynamic_cast<SetupItemImpl&>(*item); }

    // The fixture channels, each filled the way its editor would leave it.

    // Two conditions: Greater 1.5 And, then GreaterEqual -3 Xor; the first holds the pre-delay
    // and the retrigger time.
    Channel logicWithTwoConditions(const char* name = "Alarm")
    {
        Channel logic = channelOf(TID_ALARM, name);
        const kelm::RCPtr<SetupItem> first = appendEntry(logic.sensor);
        first->insertValueT(VID_COMPARATOR, std::uint8_t{2});
        first->insertValueT(VID_DOUBLE, 1.5);
        first->insertValueT(VID_LOGIC, std::uint8_t{1});
        first->insertValueT(VID_TIME_DELAY_MS, std::uint16_t{250});
        first->insertValueT(VID_LONG, std::uint32_t{70000});
        const kelm::RCPtr<SetupItem> second = appendEntry(logic.sensor);
        second->insertValueT(VID_COMPARATOR, std::uint8_t{6});
        second->insertValueT(VID_DOUBLE, -3.0);
        second->insertValueT(VID_LOGIC, std::uint8_t{4});
        return logic;
    }

    // The input channels of notificationWithTwoItems, made in the current setup.
    void makeNotificationInputs()
    {
        m_speed = output("Speed");
        m_label = output("Label");
        m_raw = rawSource("Raw CAN");
    }

    // Two messages; the first with an input and a label input, the second with the raw source as
    // its input only. The inputs are stored in the other order: they are found by VID_IDNUM.
    Channel notificationWithTwoItems(const char* name = "Warnings")
    {
        makeNotificationInputs();
        Channel note = channelOf(TID_ERROR_STRING, name);
        note.sensor->insertValueT(VID_ON_TIME, 0.5);
        note.sensor->insertValueT(VID_OFF_TIME, 0.25);
        note.sensor->insertValueT(VID_MIN, 3.0);
        for (const wchar_t* message : {L"Oil low", L"Water hot"}) {
            const kelm::RCPtr<SetupItem> entry = appendEntry(note.sensor);
            entry->setString(VID_VARSTR, message);
            entry->setString(VID_FORMAT, L"%.1f");
        }
        const kelm::RCPtr<SetupItem> second = appendEntry(note.item);
        second->insertValueT(VID_IDNUM, std::uint16_t{1});
        second->setReference(NotificationSensorProperties::InputReference, VID_NAME, *m_raw);
        const kelm::RCPtr<SetupItem> first = appendEntry(note.item);
        first->insertValueT(VID_IDNUM, std::uint16_t{0});
        first->setReference(NotificationSensorProperties::InputReference, VID_NAME, *m_speed);
        first->setReference(NotificationSensorProperties::LabelInputReference, VID_NAME, *m_label);
        return note;
    }

    // Bitmap items of the current setup, so that references by file name resolve.
    void addBitmaps()
    {
        edit([&] {
            for (const wchar_t* fileName : SelectorGraphics)
                setupItem().appendChild(TID_BITMAP)->setString(VID_FILE_NAME, fileName);
        });
    }

    // Three items (value k, on time k/2, duration 10 + k) with the graphics SelectorGraphics;
    // the first holds the self test.
    Channel selectorWithThreeGraphics(const char* name = "Lamp")
    {
        addBitmaps();
        Channel selector = channelOf(TID_BITMAP_SEL, name);
        impl(selector.sensor).clearChildGroup(TID_GROUP);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const kelm::RCPtr<SetupItem> entry = appendEntry(selector.sensor);
            entry->insertValueT(VID_DOUBLE, static_cast<double>(k));
            entry->insertValueT(VID_ON_TIME, 0.5 * k);
            entry->insertValueT(VID_DURATION, 10.0 + k);
            impl(selector.item).setBitmapReference(graphicReferenceId(k), SelectorGraphics[k]);
        }
        const kelm::RCPtr<SetupItem> first = selector.sensor->childAt(TID_GROUP, 0);
        first->insertValueT(VID_SELF_TEST_DELAY, 1.25);
        first->insertValueT(VID_SELF_TEST_ICON_INDEX, std::int32_t{-2});
        return selector;
    }

    // A function table (or palette) of three entries, stepped and signed.
    Channel tableChannel(std::uint16_t sensorType, const char* name = "Curve")
    {
        Channel channel = channelOf(sensorType, name);
        FunctionTable table;
        using kelm::NumberValue;
        table.entries = {{NumberValue::fromInt64(-5, NumberValue::Int32), NumberValue::fromDouble(-50.5)},
                         {NumberValue::fromInt64(10, NumberValue::Int32), NumberValue::fromDouble(0.25)},
                         {NumberValue::fromInt64(2000, NumberValue::Int32), NumberValue::fromDouble(1e6)}};
        table.interpolate = false;
        table.isSigned = true;
        table.rebuild();
        table.saveToSetup(*channel.sensor);
        return channel;
    }

    // A bit string of two entries, matching on value under a mask.
    Channel bitStringChannel(const char* name = "Gear")
    {
        Channel channel = channelOf(TID_BIT_STRING, name);
        BitStringMapping mapping;
        mapping.matchOnValue = true;
        mapping.mask = 0xF0F0;
        mapping.addItem({2, 0x10, L"first"});
        mapping.addItem({1, 0x1020304050ULL, L"zweite \"Stufe\""});
        writeStorageFormThroughSetup(*channel.sensor, TID_GROUP,
                                     [&](OB5_Item copy) { writeBitStringMapping(mapping, copy); });
        return channel;
    }

    // A custom gradient of three breakpoints over -10 to 250.
    Channel gradientChannel(const char* name = "Heat")
    {
        Channel channel = channelOf(TID_COLOUR_GRADIENT, name);
        ColourMap map;
        map.setStyle(ColourMap::Custom);
        map.start = -10.0;
        map.end = 250.0;
        map.insertBreakpoint({0, 0, 255, 255}, 0.0);
        map.insertBreakpoint({0, 255, 0, 255}, 0.4);
        map.insertBreakpoint({255, 0, 0, 128}, 1.0);
        map.writeToItem(*channel.item);
        return channel;
    }

    static constexpr const wchar_t* SelectorGraphics[] = {L"off.png", L"on.png", L"fault.png"};

    kelm::RCPtr<SetupItem> m_speed;
    kelm::RCPtr<SetupItem> m_label;
    kelm::RCPtr<SetupItem> m_raw;
    int m_pairs = 0;

    // The instance registered for the type; a scalar's where none is, so that the test goes on.
    static const SensorProperties& propertiesOf(std::uint16_t sensorType)
    {
        const SensorProperties* properties = sensorPropertiesOf(sensorType);
        EXPECT_NE(properties, nullptr) << sensorType;
        static const ScalarSensorProperties none;
        return properties ? *properties : none;
    }

    static const SensorProperties& propertiesOf(const Channel& channel)
    {
        return propertiesOf(channel.sensor->typeId());
    }

    static std::string exportChannel(const Channel& channel)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
        exchange(archive, channel);
        std::string text;
        archive.toUtf8(text);
        return text;
    }

    void importChannel(const std::string& text, const Channel& channel)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        edit([&] { exchange(archive, channel); });
    }

    // The texts of the elements at the path below "channel" ("sensor/conditions/condition/limit"),
    // in document order.
    static std::vector<std::string> textsAt(const std::string& text, const std::string& path)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        std::vector<std::string> names;
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            names.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        std::vector<std::string> texts;
        archive.beginElement(L"channel");
        collect(archive, names, 0, texts);
        archive.endElement();
        return texts;
    }

private:
    static void exchange(kelm::ArchiveXmlDoc& archive, const Channel& channel)
    {
        const SensorProperties& properties = propertiesOf(channel);
        // Scopes, so that a read that raises leaves the archive's element stack as it found it.
        const kelm::ArchiveElementScope channelScope(archive, archive.beginElement(L"channel"));
        properties.serializeChannel(archive, *channel.item);
        const kelm::ArchiveElementScope sensorScope(archive, archive.beginElement(L"sensor"));
        properties.serializeSensor(archive, *channel.sensor);
    }

    static void collect(kelm::ArchiveXmlDoc& archive, const std::vector<std::string>& names, std::size_t depth,
                        std::vector<std::string>& texts)
    {
        while (archive.enterNextChild()) {
            if (archive.currentElementName().toUtf8() == names[depth]) {
                if (depth + 1 == names.size()) {
                    std::string value;
                    archive.readUtf8(value);
                    texts.push_back(value);
                } else {
                    collect(archive, names, depth + 1, texts);
                }
            }
            archive.endElement();
        }
    }
};
