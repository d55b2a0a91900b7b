// Channels of a real setup exchanged with a real XML archive the way a setup's export and import
// do it: the channel's element holds the channel exchange and a "sensor" element the sensor
// exchange, both by the instance registered for the sensor's type id.
#pragma once

#include "setup_sensorproperties.h"
#include "test_setupchannel_fixture.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds a channel with its sensor in the inherited model, writes the pair to XML text, reads such
// text back into a pair, and picks element texts out for comparison. Saving and loading run
// through the same private routine; the mode given to the archive sets the direction, so both
// visit the elements in the same order. The sensor's type id selects the properties object that
// does the work, so text has to be loaded into a channel whose sensor type fits it. The static
// helpers keep no state between calls.
class SensorSettingsTest : public SetupChannelTest
{
protected:
    struct Channel
    {
        kelm::RCPtr<SetupItem> item;
        kelm::RCPtr<SetupItem> sensor;
    };

    // Both checks record a failure without ending the test, so after a failed add the pair comes
    // back with null members.
    Channel channelOf(std::uint16_t sensorType, const char* name)
    {
        kelm::RCPtr<SetupItem> item(model().addChannelWithTID(sensorType, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item);
        kelm::RCPtr<SetupItem> sensor = item ? item->getReference(SensorReference) : nullptr;
        EXPECT_TRUE(sensor);
        return {item, sensor};
    }

    static const SensorProperties& propertiesOf(const Channel& channel)
    {
        const SensorProperties* properties = sensorPropertiesOf(channel.sensor->typeId());
        EXPECT_NE(properties, nullptr) << channel.sensor->typeId();
        return *properties;
    }

    static std::string exportChannel(const Channel& channel)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
        exchange(archive, channel);
        std::string text;
        archive.toUtf8(text);
        return text;
    }

    static void importChannel(const std::string& text, const Channel& channel)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        exchange(archive, channel);
    }

    // The texts of the elements at the path below "channel" ("sensor/conditions/condition/limit"),
    // in document order.
    static std::vector<std::string> textsAt(const std::string& text, const std::string& path)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        std::vector<std::string> names;
        // The bound is inclusive, so names gets at least one entry even for an empty path. For
        // "a/b", end is 1, then find gives npos and min cuts it to 3, and start becomes 4 and
        // stops the loop.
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
    // The sensor element is opened inside the channel element, after the channel's own data;
    // textsAt relies on this nesting for paths that start with "sensor".
    static void exchange(kelm::ArchiveXmlDoc& archive, const Channel& channel)
    {
        const SensorProperties& properties = propertiesOf(channel);
        archive.beginElement(L"channel");
        properties.serializeChannel(archive, *channel.item);
        archive.beginElement(L"sensor");
        properties.serializeSensor(archive, *channel.sensor);
        archive.endElement();
        archive.endElement();
    }

    static void collect(kelm::ArchiveXmlDoc& archive, const std::vector<std::string>& names, std::size_t depth,
                        std::vector<std::string>& texts)
    {
        while (archive.enterNextChild()) {
            // The index stays in range because the recursion goes deeper only while a further name
            // remains. Repeated elements are all followed: two conditions with one limit each give
            // two texts.
            if (archive.currentElementName().toUtf8() == names[depth]) {
                if (depth + 1 == names.size()) {
                    std::string value;
                    archive.readUtf8(value);
                    texts.push_back(value);
                } else {
                    collect(archive, names, depth + 1, texts);
                }
            }
            // Leaves the child whether or not it matched, pairing with enterNextChild so that the
            // loop goes on with its next sibling.
            archive.endElement();
        }
    }
};
