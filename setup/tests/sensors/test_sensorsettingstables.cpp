// Structures exchanged whole with the XML archive: function tables and palettes, bit strings and
// colour gradients; the text table that is not exchanged yet; the re-reading of children changed
// in the store directly; and the archive left where each exchange found it.
#include "document/setup_colourmap.h"
#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensorsettingslogic.h"
#include "sensors/setup_sensorsettingstables.h"
#include "sensors/test_sensorsettingsfixture.h"

#include "storage_bitstring.h"
#include "storage_ids.h"

#include "testsupport_logging.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Reads the table afresh from the stored sensor, so a comparison tests what the setup holds and
// not an object left from writing. Entry order is kept, so two vectors are equal only when raw and
// real values agree position by position.
std::vector<std::pair<double, double>> pairsOf(SetupItem& sensor)
{
    FunctionTable table;
    table.loadFromSetup(sensor);
    std::vector<std::pair<double, double>> pairs;
    for (const FunctionTable::Entry& entry : table.entries)
        pairs.emplace_back(entry.raw.toDouble(), entry.real.toDouble());
    return pairs;
}

// Goes to the stored item directly and past the nodes above it. A matching mapping therefore says
// nothing about the node tree, which the tests check separately with childCount and mirrorFault.
BitStringMapping mappingOf(SetupItem& sensor)
{
    BitStringMapping mapping;
    readBitStringMapping(mapping, sensor.storageItem());
    return mapping;
}

// Empty when nodes and store agree, otherwise the first difference in words. The item must not be
// null, as it is dereferenced; one that is no SetupItemImpl makes the reference cast throw
// std::bad_cast and so fails the test.
std::string mirrorFault(const kelm::RCPtr<SetupItem>& item)
{
    return setuptest::mirrorFault(kelm::RCPtr<SetupItemImpl>(&dynamic_cast<SetupItemImpl&>(*item)));
}

} // namespace

using TableSettingsTest = SensorSettingsTest;

TEST(SensorSettingsRegistry, ListAndStructureChannelTypesHaveTheirInstances)
{
    struct Case
    {
        std::uint16_t typeId;
        // A reference because std::type_info cannot be copied; the objects typeid yields last
        // until the program ends, so it stays valid.
        const std::type_info& type;
    } const cases[] = {
        {TID_ALARM, typeid(LogicSensorProperties)},
        {TID_ERROR_STRING, typeid(NotificationSensorProperties)},
        {TID_BITMAP_SEL, typeid(BitmapSelectorSensorProperties)},
        {TID_COLOUR_GRADIENT, typeid(ColourGradientSensorProperties)},
        {TID_FUNCTION, typeid(FunctionTableSensorProperties)},
        {TID_INDEXED_COLOUR_LUT, typeid(IndexedColourSensorProperties)},
        {TID_FUNCTION_STRING, typeid(FunctionStringSensorProperties)},
        {TID_BIT_STRING, typeid(BitStringSensorProperties)},
    };
    for (const Case& c : cases) {
        const SensorProperties* properties = sensorPropertiesOf(c.typeId);
        // Stops the test before the next line dereferences the pointer: a channel type without
        // registered properties is reported by its number.
        ASSERT_NE(properties, nullptr) << c.typeId;
        EXPECT_EQ(typeid(*properties), c.type) << c.typeId;
    }
}

// Runs the same round trip for both kinds: export a filled source, import into a fresh channel,
// then compare the table, the two stored flags, the nodes and finally a second export.
TEST_F(TableSettingsTest, FunctionTablesAndPalettesReplaceTheTableAndTheSensorFollows)
{
    for (const std::uint16_t type : {TID_FUNCTION, TID_INDEXED_COLOUR_LUT}) {
        SCOPED_TRACE(type);
        const Channel source = tableChannel(type, type == TID_FUNCTION ? "Curve" : "Colours");
        const std::string xml = exportChannel(source);
        EXPECT_EQ(textsAt(xml, "sensor/table/map").size(), 3u);

        // The target starts with its kind's default points: their nodes go with them.
        const Channel target = channelOf(type, type == TID_FUNCTION ? "Copy" : "Copy colours");
        // Held across the import so that the node can still be asked afterwards whether it left
        // the tree. The reference keeps the object alive, not its place under the sensor.
        const kelm::RCPtr<SetupItem> oldPair = target.sensor->childAt(TID_FT_IOPAIR, 0);
        ASSERT_TRUE(oldPair);
        importChannel(xml, target);
        EXPECT_EQ(pairsOf(*target.sensor), pairsOf(*source.sensor));
        EXPECT_EQ(pairsOf(*target.sensor).size(), 3u);
        EXPECT_EQ(stored<std::uint8_t>(*target.sensor, VID_INTERPOLATE), 0);
        EXPECT_EQ(stored<std::uint8_t>(*target.sensor, VID_SIGNED), 1);
        EXPECT_EQ(target.sensor->childCount(TID_FT_IOPAIR), 3);
        EXPECT_FALSE(oldPair->isAttached());
        EXPECT_EQ(mirrorFault(target.sensor), "");
        // Exporting the copy must give the very same text, which also covers whatever the archive
        // carries besides the pairs compared above.
        EXPECT_EQ(exportChannel(target), xml);
    }
}

TEST_F(TableSettingsTest, AnAbsentTableElementLeavesTheTableAsItIs)
{
    const Channel curve = tableChannel(TID_FUNCTION);
    const auto before = pairsOf(*curve.sensor);
    // An unchanged revision is stricter than equal pairs: an import that rewrote the table with
    // the same values would leave the pairs equal but could still count as a change.
    const std::int64_t revision = model().revision();
    importChannel(channelXml(""), curve);
    EXPECT_EQ(pairsOf(*curve.sensor), before);
    EXPECT_EQ(model().revision(), revision);

    // An empty table element is a table without entries.
    importChannel(channelXml("", "<table/>"), curve);
    EXPECT_TRUE(pairsOf(*curve.sensor).empty());
    EXPECT_EQ(curve.sensor->childCount(TID_FT_IOPAIR), 0);
    EXPECT_EQ(mirrorFault(curve.sensor), "");
    // Writing an empty table still writes the element.
    EXPECT_EQ(textsAt(exportChannel(curve), "sensor/table").size(), 1u);
}

TEST_F(TableSettingsTest, BitStringsReplaceTheMappingAndTheSensorFollows)
{
    const Channel source = bitStringChannel();
    const std::string xml = exportChannel(source);
    EXPECT_EQ(textsAt(xml, "sensor/bitstrings/items/item").size(), 2u);

    const Channel target = channelOf(TID_BIT_STRING, "Copy");
    BitStringMapping three;
    // Three old entries against the two imported ones: overwriting by position alone would leave
    // the third behind, and the count of 2 below would fail.
    for (std::uint16_t priority : {1, 2, 3})
        three.addItem({priority, priority, L"old"});
    // Written through the setup and not straight into the store, so that the sensor has nodes for
    // the three entries before one of them is fetched.
    writeStorageFormThroughSetup(*target.sensor, TID_GROUP, [&](OB5_Item copy) { writeBitStringMapping(three, copy); });
    // The last of the three entries, the one with no counterpart in the imported mapping.
    const kelm::RCPtr<SetupItem> oldEntry = entryOf(target.sensor, 2);

    importChannel(xml, target);
    const BitStringMapping read = mappingOf(*target.sensor);
    const BitStringMapping expected = mappingOf(*source.sensor);
    EXPECT_EQ(read.items, expected.items);
    EXPECT_TRUE(read.matchOnValue);
    EXPECT_EQ(read.mask, 0xF0F0u);
    EXPECT_EQ(target.sensor->childCount(TID_GROUP), 2);
    EXPECT_FALSE(oldEntry->isAttached());
    // The quotation marks belong to the text and must come through the XML escaping unchanged.
    EXPECT_EQ(entryOf(target.sensor, 1)->getString(VID_VARSTR), L"zweite \"Stufe\"");
    EXPECT_EQ(mirrorFault(target.sensor), "");

    // Without the element nothing changes; the import itself is undone in one step.
    importChannel(channelXml(""), target);
    EXPECT_EQ(mappingOf(*target.sensor).items, expected.items);
    // A single undo reaches the three old items only if the import without the element recorded no
    // step of its own; otherwise it would take back that step and the two imported items would
    // remain.
    m_history.undo();
    EXPECT_EQ(mappingOf(*target.sensor).items, three.items);
    EXPECT_EQ(mirrorFault(target.sensor), "");
}

TEST_F(TableSettingsTest, ColourGradientsTravelWithTheChannel)
{
    const Channel source = gradientChannel();
    const std::string xml = exportChannel(source);
    const Channel target = channelOf(TID_COLOUR_GRADIENT, "Copy");
    importChannel(xml, target);
    // The gradient is read from the channel items, not from the sensors, since it is the channel's
    // element that carries it.
    ColourMap written;
    written.readFromItem(*source.item);
    ColourMap read;
    read.readFromItem(*target.item);
    EXPECT_EQ(read, written);
    // Equality alone would also hold for two default maps; the custom style and the three
    // breakpoints show that a real gradient travelled.
    EXPECT_EQ(read.style, ColourMap::Custom);
    EXPECT_EQ(read.breakpoints.size(), 3u);
    // The sensor element stays empty.
    EXPECT_EQ(textsAt(xml, "sensor"), Texts{""});
}

TEST_F(TableSettingsTest, AChannelElementWithoutTheColourMapLeavesTheGradient)
{
    const Channel heat = gradientChannel();
    ColourMap before;
    before.readFromItem(*heat.item);
    const std::int64_t revision = model().revision();
    // Nothing at all, an unknown element, and a p element standing directly in the channel: none
    // of them counts as a part of the map. The revision is compared after the loop and so covers
    // all three imports.
    for (const char* inner : {"", "<other>1</other>", "<p v=\"0.5\" c=\"#FFFFFF\"/>"}) {
        importChannel(channelXml(inner), heat);
        ColourMap after;
        after.readFromItem(*heat.item);
        EXPECT_EQ(after, before) << inner;
    }
    EXPECT_EQ(model().revision(), revision);

    // Any element of the map makes the channel's element a whole map, its defaults filling in.
    importChannel(channelXml("<end>50</end>"), heat);
    ColourMap partial;
    partial.readFromItem(*heat.item);
    EXPECT_EQ(partial.end, 50.0);
    EXPECT_EQ(partial.start, 0.0);
    // The gradient was custom before, so this shows that the partial element replaces the whole
    // map and is not merged into the old one: end comes from the element, start and style from the
    // defaults.
    EXPECT_NE(partial.style, ColourMap::Custom);
}

TEST_F(TableSettingsTest, TextTablesAreLeftAsTheyAreWithOneWarningPerExchange)
{
    const Channel text = channelOf(TID_FUNCTION_STRING, "Mode");
    appendEntry(text.sensor)->setString(VID_VARSTR, L"Idle");
    // The bytes of the whole store back up the revision check: a write that did not raise the
    // revision would still show here.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().storage().session().handle());
    const std::int64_t revision = model().revision();
    const auto log = std::make_shared<testsupport::RecordedLog>();
    // Installed only after the channel is set up, so that the log holds just what the two
    // exchanges below report.
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));

    const std::string xml = exportChannel(text);
    EXPECT_EQ(textsAt(xml, "sensor"), Texts{""});
    importChannel(channelXml("", "<table><map raw=\"1\"/></table>"), text);

    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(setuptest::memorySave(model().storage().session().handle()), before);
    // One line for the export and one for the import. The loop then checks that each is a warning
    // and names the channel, so a reader of the log can find it.
    ASSERT_EQ(log->lines.size(), 2u);
    for (const std::string& line : log->lines) {
        EXPECT_NE(line.find("<Warning>"), std::string::npos) << line;
        EXPECT_NE(line.find("Mode"), std::string::npos) << line;
    }
}

TEST_F(TableSettingsTest, StorageFormsAreWrittenAsOneUndoStepThatLeavesOtherChildrenAlone)
{
    const Channel curve = tableChannel(TID_FUNCTION);
    const kelm::RCPtr<SetupItem> sensor = curve.sensor;
    edit([&] { impl(sensor).setBitmapReference(7, L"keep.png"); });
    // Kept to compare the node itself later: finding an equal attribute would not be enough, as it
    // could have been deleted and made again.
    const kelm::RCPtr<SetupItemImpl> record = impl(sensor).findAttribute(7);
    const auto before = pairsOf(*sensor);
    // Taken after the bitmap reference was set, so that edit's own step is not counted; the write
    // below must add exactly one.
    const std::size_t steps = m_history.undoPosition();

    FunctionTable one;
    one.entries = {FunctionTable::defaultEntry()};
    one.rebuild();
    writeStorageFormThroughSetup(*sensor, TID_FT_IOPAIR, [&](OB5_Item copy) {
        one.saveToStorage(copy);
        // Removing a value from the copy has to remove it from the sensor too, which a transfer
        // that only carried over existing values would miss.
        OB5_deleteValue(copy, VID_SIGNED);
    });
    EXPECT_EQ(pairsOf(*sensor), (std::vector<std::pair<double, double>>{{0.0, 0.0}}));
    EXPECT_FALSE(sensor->hasValue(VID_SIGNED));
    EXPECT_EQ(impl(sensor).findAttribute(7), record);
    EXPECT_EQ(mirrorFault(sensor), "");
    EXPECT_EQ(m_history.undoPosition(), steps + 1);

    // Undo brings the table back.
    m_history.undo();
    EXPECT_EQ(pairsOf(*sensor), before);
    EXPECT_EQ(stored<std::uint8_t>(*sensor, VID_SIGNED), 1);
    EXPECT_EQ(sensor->childCount(TID_FT_IOPAIR), 3);
    EXPECT_EQ(mirrorFault(sensor), "");

    // A copy left as it was writes nothing; a writer that fails changes nothing.
    const std::int64_t revision = model().revision();
    writeStorageFormThroughSetup(*sensor, TID_FT_IOPAIR, [](OB5_Item) {});
    EXPECT_THROW(writeStorageFormThroughSetup(*sensor, TID_FT_IOPAIR,
                                              [](OB5_Item copy) {
                                                  // The copy has already lost its entries when the
                                                  // exception leaves the writer, so the unchanged
                                                  // sensor shows that nothing is carried over before
                                                  // the writer returns.
                                                  OB5_deleteItems(copy, TID_FT_IOPAIR);
                                                  throw kelm::Exception(L"refused");
                                              }),
                 kelm::Exception);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(pairsOf(*sensor), before);
}

// Missing elements count as levels of their own in the archive: an exchange that left one open
// would make the caller read the next element in the wrong place.
TEST_F(TableSettingsTest, EveryExchangeLeavesTheArchiveWhereItFoundIt)
{
    const std::uint16_t types[] = {TID_ALARM,    TID_ERROR_STRING,       TID_BITMAP_SEL,      TID_COLOUR_GRADIENT,
                                   TID_FUNCTION, TID_INDEXED_COLOUR_LUT, TID_FUNCTION_STRING, TID_BIT_STRING};
    // Several of these hold elements with their contents missing, and each kind meets them all,
    // including those it has no use for. With eight kinds and five texts, 40 documents are read.
    const std::string inners[] = {"", "<items><item><input/></item></items>", "<conditions><condition/></conditions>",
                                  "<table><map/></table><bitstrings/>", "<other/>"};
    for (const std::uint16_t type : types) {
        const Channel channel = channelOf(type, ("Channel " + std::to_string(type)).c_str());
        const SensorProperties& properties = propertiesOf(channel);
        for (const std::string& inner : inners) {
            SCOPED_TRACE(std::to_string(type) + " " + inner);
            const std::string text = "<root><channel>" + inner + "</channel><sensor>" + inner
                                     + "</sensor><tail>7</tail></root>";
            kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
            archive.parse(text.data(), text.data() + text.size());
            ASSERT_TRUE(archive.beginElement(L"root"));
            ASSERT_TRUE(archive.beginElement(L"channel"));
            properties.serializeChannel(archive, *channel.item);
            // Closes the level opened here for the channel. Had serializeChannel left one of its
            // own open, this call would close that one instead, and the sensor would be looked for
            // inside the channel.
            archive.endElement();
            ASSERT_TRUE(archive.beginElement(L"sensor"));
            properties.serializeSensor(archive, *channel.sensor);
            archive.endElement();
            // Starts at 0, so the 7 can only come from the tail element, which is found only when
            // the archive is back at the level of root.
            int tail = 0;
            EXPECT_TRUE(archive.serializeChild(L"tail", tail));
            EXPECT_EQ(tail, 7);
            archive.endElement();
        }
    }
}
