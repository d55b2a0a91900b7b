// Logic conditions, notification messages and bitmap selector items exchanged with the XML
// archive: the condition names, the lists rebuilt on reading, the settings held by the first
// entry, the input references by name and the graphic references.
#include "document/setup_node.h"
#include "sensors/setup_sensorsettingslogic.h"
#include "sensors/test_sensorsettingsfixture.h"

#include "storage_ids.h"

#include "text/kelm_stringconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

// Each text goes through both parsers, so a word from one set also checks the other's fallback:
// "And" is no comparator and gives 1, "greater" is no logic name and gives 0. The rows "Less" and
// "None" expect values equal to those fallbacks, so they alone cannot tell a match from a miss.
TEST(ConditionNames, ReadingSkipsLeadingBlanksAndIgnoresCase)
{
    struct Case
    {
        const char* text;
        // Expected comparator code, 1 to 6; 1 doubles as the result for an unknown text.
        int comparator;
        // Expected logic code, 0 to 5; 0 doubles as the result for an unknown text.
        int logic;
    } const cases[] = {
        {"Less", 1, 0},           {"greater", 2, 0},   {"  EQUAL", 3, 0}, {"\tNotEqual", 4, 0},
        {"lessequal", 5, 0},      {"GreaterEqual", 6, 0}, {"And", 1, 1},  {" or", 1, 2},
        {"NOR", 1, 3},            {"xOr", 1, 4},       {"not", 1, 5},     {"None", 1, 0},
        // The whole rest must match: trailing blanks, prefixes and longer words are unknown.
        {"Greater ", 1, 0},       {"Great", 1, 0},     {"Nots", 1, 0},    {"", 1, 0},
        {"unknown", 1, 0},        {"   ", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparatorFromName(c.text), c.comparator) << '"' << c.text << '"';
        EXPECT_EQ(static_cast<int>(conditionLogicFromName(c.text)), c.logic) << '"' << c.text << '"';
    }
}

// The valid ranges differ: comparators run from 1 to 6, logic codes from 0 to 5. Code 0 is
// therefore unknown for a comparator but has a name as a logic code.
TEST(ConditionNames, EveryCodeWithANameReadsBackAndOthersAreUnknown)
{
    for (int code = 1; code <= 6; ++code)
        EXPECT_EQ(comparatorFromName(comparatorName(code)), code);
    for (int code = 0; code <= 5; ++code)
        EXPECT_EQ(static_cast<int>(conditionLogicFromName(conditionLogicName(code))), code);
    // 0 and 7 are the neighbours just outside the comparator range.
    for (int code : {-1, 0, 7, 9, 255})
        EXPECT_STREQ(comparatorName(code), "unknown") << code;
    for (int code : {-1, 6, 9, 255})
        EXPECT_STREQ(conditionLogicName(code), "unknown") << code;
    // The round trip above would still pass if both directions agreed on another spelling or case.
    // These literals pin the exact text that goes into the archive.
    EXPECT_STREQ(comparatorName(6), "GreaterEqual");
    EXPECT_STREQ(conditionLogicName(3), "Nor");
}

// From index 1 on, the id is 999 plus the index: 1 gives 1000, 2 gives 1001 and 100 gives 1099.
// The indexes 0x10000 and 0x20000, whose low 16 bits are zero, give 69 just as index 0 does.
TEST(GraphicReferenceIds, FirstItemUses69AndLaterOnesFrom1000)
{
    struct Case
    {
        std::uint32_t index;
        std::uint16_t reference;
    } const cases[] = {{0, 69}, {1, 1000}, {2, 1001}, {100, 1099}, {0x10000, 69}, {0x20000, 69}};
    for (const Case& c : cases)
        EXPECT_EQ(graphicReferenceId(c.index), c.reference) << c.index;
}

// ---- logic ----

using LogicSettingsTest = SensorSettingsTest;

namespace {

// A condition as stored; -1 (NaN for the limit) where a value is absent.
struct StoredCondition
{
    int comparator;
    // NaN marks the absent limit because -1 could be a real one.
    double limit;
    int logic;
    int preDelay;

    // NaN compares unequal to itself, so two absent limits need their own test; without it, an
    // expected entry with no limit could not match.
    friend bool operator==(const StoredCondition& a, const StoredCondition& b)
    {
        const bool limits = a.limit == b.limit || (std::isnan(a.limit) && std::isnan(b.limit));
        return a.comparator == b.comparator && limits && a.logic == b.logic && a.preDelay == b.preDelay;
    }
    // Lets a failed EXPECT_EQ on a list of conditions print the values of each entry.
    friend std::ostream& operator<<(std::ostream& out, const StoredCondition& c)
    {
        return out << '{' << c.comparator << ", " << c.limit << ", " << c.logic << ", " << c.preDelay << '}';
    }
};

// The stored number; -1 when absent.
template <class T>
int numberOr(SetupItem& item, std::uint16_t vid)
{
    T value{};
    return item.getValueTP(vid, value) ? static_cast<int>(value) : -1;
}

// Gives the conditions in list order. The retrigger time (VID_LONG) is not part of the result, so
// tests that care about it read it from the first entry themselves.
std::vector<StoredCondition> conditionsOf(const SensorSettingsTest::Channel& logic)
{
    std::vector<StoredCondition> conditions;
    for (std::int32_t i = 0; i < logic.sensor->childCount(TID_GROUP); ++i) {
        SetupItem& entry = *logic.sensor->childAt(TID_GROUP, i);
        conditions.push_back({numberOr<std::uint8_t>(entry, VID_COMPARATOR),
                              entry.getValueOr<double>(VID_DOUBLE, std::numeric_limits<double>::quiet_NaN()),
                              numberOr<std::uint8_t>(entry, VID_LOGIC),
                              numberOr<std::uint16_t>(entry, VID_TIME_DELAY_MS)});
    }
    return conditions;
}

// The second condition's codes replaced by codes without names.
SensorSettingsTest::Channel withUnnamedCodes(const SensorSettingsTest::Channel& logic)
{
    const kelm::RCPtr<SetupItem> second = logic.sensor->childAt(TID_GROUP, 1);
    // 9 lies outside the comparators 1 to 6, and 7 below lies outside the logic codes 0 to 5.
    second->insertValueT(VID_COMPARATOR, std::uint8_t{9});
    second->insertValueT(VID_LOGIC, std::uint8_t{7});
    return logic;
}

} // namespace

TEST_F(LogicSettingsTest, WritingNamesTheCodesAndTakesTheTimingFromTheFirstEntry)
{
    // This channel gets a name of its own because the next one takes the default "Alarm", and
    // channel names must differ.
    EXPECT_EQ(textsAt(exportChannel(logicWithTwoConditions("Named")), "sensor/conditions/condition/comparator"),
              (Texts{"Greater", "GreaterEqual"}));
    const std::string xml = exportChannel(withUnnamedCodes(logicWithTwoConditions()));
    // One text for two conditions: the timing is written once, directly under the sensor element,
    // although it is stored in the first list entry.
    EXPECT_EQ(textsAt(xml, "sensor/pre_delay"), Texts{"250"});
    EXPECT_EQ(textsAt(xml, "sensor/retrigger_time"), Texts{"70000"});
    // Codes 9 and 7 both leave as the word "unknown", so the archive does not keep the number
    // itself.
    EXPECT_EQ(textsAt(xml, "sensor/conditions/condition/comparator"), (Texts{"Greater", "unknown"}));
    EXPECT_EQ(textsAt(xml, "sensor/conditions/condition/limit"), (Texts{"1.5", "-3.0"}));
    EXPECT_EQ(textsAt(xml, "sensor/conditions/condition/logic"), (Texts{"And", "unknown"}));

    // Without entries: no timing, but the (empty) list element all the same.
    const std::string empty = exportChannel(channelOf(TID_ALARM, "Empty"));
    // An empty result from textsAt means that no such element exists, while a result with one text
    // means that the element is there.
    EXPECT_TRUE(textsAt(empty, "sensor/pre_delay").empty());
    EXPECT_EQ(textsAt(empty, "sensor/conditions"), Texts{""});
    // A condition without codes writes the defaults' names.
    const Channel bare = channelOf(TID_ALARM, "Bare");
    appendEntry(bare.sensor);
    const std::string defaults = exportChannel(bare);
    EXPECT_EQ(textsAt(defaults, "sensor/conditions/condition/comparator"), Texts{"Less"});
    EXPECT_EQ(textsAt(defaults, "sensor/conditions/condition/logic"), Texts{"None"});
    // An absent limit has no default to write, unlike the two codes, so its element is left out.
    EXPECT_TRUE(textsAt(defaults, "sensor/conditions/condition/limit").empty());
}

TEST_F(LogicSettingsTest, ReadingReplacesTheConditionsAndUnknownNamesGiveTheDefaults)
{
    const std::string xml = exportChannel(withUnnamedCodes(logicWithTwoConditions()));
    const Channel target = channelOf(TID_ALARM, "Target");
    // Three entries, one more than the archive holds, with a limit it does not contain: leftovers
    // or appended entries would show up in the comparison below.
    for (int i = 0; i < 3; ++i)
        appendEntry(target.sensor)->insertValueT(VID_DOUBLE, 99.0);

    importChannel(xml, target);
    // "unknown" reads back as Less and None; the timing goes into the new first entry.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first condition comes back whole as {2, 1.5, 1, 250}. The second had codes 9 and 7, was
    // written with two "unknown" names and so returns as 1 and 0; its limit survives and it holds
    // no delay.
    EXPECT_EQ(conditionsOf(target), (std::vector<StoredCondition>{{2, 1.5, 1, 250}, {1, -3.0, 0, -1}}));
    EXPECT_EQ(stored<std::uint32_t>(*entryOf(target.sensor, 0), VID_LONG), 70000u);

    // Absent names store the defaults; an absent limit stays absent.
    importChannel(channelXml("", "<conditions><condition/></conditions>"), target);
    // The earlier delay of 250 went with the replaced entry, and this text has no pre_delay to set
    // a new one.
    EXPECT_EQ(conditionsOf(target), (std::vector<StoredCondition>{{1, nan, 0, -1}}));
}

TEST_F(LogicSettingsTest, WithoutConditionsTheListStaysAndItsFirstEntryTakesTheTiming)
{
    const Channel logic = logicWithTwoConditions();
    const kelm::RCPtr<SetupItem> first = entryOf(logic.sensor, 0);
    importChannel(channelXml("", "<pre_delay>10</pre_delay>"), logic);
    ASSERT_EQ(logic.sensor->childCount(TID_GROUP), 2);
    // Comparing the pointers shows that the entry is the same item and not a rebuilt one with
    // equal values.
    EXPECT_EQ(entryOf(logic.sensor, 0), first);
    EXPECT_EQ(stored<std::uint16_t>(*first, VID_TIME_DELAY_MS), 10);
    // The text has no retrigger_time, so the stored 70000 stays while the delay goes from 250 to
    // 10.
    EXPECT_EQ(stored<std::uint32_t>(*first, VID_LONG), 70000u);
    EXPECT_EQ(stored<std::uint8_t>(*first, VID_COMPARATOR), 2);

    // Reading what was written changes nothing stored.
    const std::string xml = exportChannel(logic);
    // The model's revision serves as the change detector: it must stay equal although the import
    // runs inside an edit and sets both timing values again.
    const std::int64_t revision = model().revision();
    importChannel(channelXml("", "<pre_delay>10</pre_delay><retrigger_time>70000</retrigger_time>"), logic);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(exportChannel(logic), xml);

    // No entry: nothing to hold the timing, nothing made.
    const Channel empty = channelOf(TID_ALARM, "Empty");
    importChannel(channelXml("", "<pre_delay>10</pre_delay>"), empty);
    EXPECT_EQ(empty.sensor->childCount(TID_GROUP), 0);
}

TEST_F(LogicSettingsTest, UnknownNamesReadAsTheDefaultsAndAMalformedNumberStopsTheRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Channel logic = channelOf(TID_ALARM, "Alarm");
    // The conditions before the bad limit stay, and the one holding it keeps its comparator.
    EXPECT_THROW(importChannel(channelXml("", "<conditions><condition><comparator>Equal</comparator><limit>2</limit>"
                                              "</condition><condition><comparator>&lt;</comparator><logic>&amp;&amp;"
                                              "</logic></condition><condition><comparator>Or</comparator><limit>two"
                                              "</limit><logic>Or</logic></condition></conditions>"),
                               logic),
                 kelm::BadStringConversion);
    // First entry: Equal is 3, and the missing logic gives 0. Second: neither symbol is a known
    // name, so 1 and 0. Third: the comparator was stored, then the limit raised before the logic
    // was reached, which leaves -1 there instead of the default 0. The entries made before the
    // error are not rolled back.
    EXPECT_EQ(conditionsOf(logic),
              (std::vector<StoredCondition>{{3, 2.0, 0, -1}, {1, nan, 0, -1}, {1, nan, -1, -1}}));

    // The timing is read after the conditions: those are replaced already.
    EXPECT_THROW(importChannel(channelXml("", "<pre_delay>soon</pre_delay><conditions><condition><limit>4</limit>"
                                              "</condition></conditions>"),
                               logic),
                 kelm::BadStringConversion);
    // pre_delay stands before the list in the text, yet the list was replaced first: the order of
    // reading is set by the code, not by the document. The three earlier entries are gone and no
    // delay was stored.
    EXPECT_EQ(conditionsOf(logic), (std::vector<StoredCondition>{{1, 4.0, 0, -1}}));
}

// ---- notification ----

using NotificationSettingsTest = SensorSettingsTest;

TEST_F(NotificationSettingsTest, WritingGivesTheTimingTheMessagesAndTheirInputs)
{
    const std::string xml = exportChannel(notificationWithTwoItems());
    EXPECT_EQ(textsAt(xml, "sensor/on_time"), Texts{"0.5"});
    EXPECT_EQ(textsAt(xml, "sensor/off_time"), Texts{"0.25"});
    EXPECT_EQ(textsAt(xml, "sensor/min_on_time"), Texts{"3.0"});
    EXPECT_EQ(textsAt(xml, "items/item/message"), (Texts{"Oil low", "Water hot"}));
    EXPECT_EQ(textsAt(xml, "items/item/format"), (Texts{"%.1f", "%.1f"}));
    // The fixture stores the input entry of message 1 before that of message 0, so this order
    // shows that inputs are matched by VID_IDNUM and not by position.
    EXPECT_EQ(textsAt(xml, "items/item/input"), (Texts{"Speed", "Raw CAN"}));
    EXPECT_EQ(textsAt(xml, "items/item/label_input"), Texts{"Label"});
    // The type travels only when it is not a channel.
    EXPECT_NE(xml.find("<input>Speed</input>"), std::string::npos) << xml;
    // The raw source needs its type in the archive: an input without the attribute is read back as
    // TID_OUTPUT, as the next test checks.
    EXPECT_NE(xml.find("<input type=\"" + std::to_string(TID_SOURCE) + "\">Raw CAN</input>"), std::string::npos)
        << xml;
}

TEST_F(NotificationSettingsTest, ReadingTwiceLeavesOneMessageEntryAndOneInputEntryPerItem)
{
    const std::string xml = exportChannel(notificationWithTwoItems());
    const Channel target = channelOf(TID_ERROR_STRING, "Copy");
    // Both lists of the target start with an entry that must vanish: a stale message in the
    // sensor, and in the channel an input entry whose number 7 fits neither message.
    appendEntry(target.sensor)->setString(VID_VARSTR, L"stale");
    appendEntry(target.item)->insertValueT(VID_IDNUM, std::uint16_t{7});

    // The second pass meets lists that the first one filled; reading that appended would end with
    // four entries in each.
    for (int pass = 0; pass < 2; ++pass) {
        importChannel(xml, target);
        ASSERT_EQ(target.sensor->childCount(TID_GROUP), 2);
        ASSERT_EQ(target.item->childCount(TID_GROUP), 2);
        EXPECT_EQ(entryOf(target.sensor, 0)->getString(VID_VARSTR), L"Oil low");
        EXPECT_EQ(entryOf(target.sensor, 1)->getString(VID_VARSTR), L"Water hot");
        EXPECT_EQ(entryOf(target.sensor, 1)->getString(VID_FORMAT), L"%.1f");
        // The input entries are rebuilt in message order, so position and VID_IDNUM now agree,
        // unlike in the exported channel.
        for (std::uint16_t index : {0, 1})
            EXPECT_EQ(stored<std::uint16_t>(*entryOf(target.item, index), VID_IDNUM), index);
        SetupItemImpl& first = impl(entryOf(target.item, 0));
        SetupItemImpl& second = impl(entryOf(target.item, 1));
        EXPECT_EQ(first.getReference(NotificationSensorProperties::InputReference), m_speed);
        EXPECT_EQ(first.getReference(NotificationSensorProperties::LabelInputReference), m_label);
        EXPECT_EQ(first.attributeU16(NotificationSensorProperties::InputReference), TID_OUTPUT);
        EXPECT_EQ(second.getReference(NotificationSensorProperties::InputReference), m_raw);
        EXPECT_EQ(second.attributeU16(NotificationSensorProperties::InputReference), TID_SOURCE);
        // The second message has no label input, and reading must not leave an empty reference in
        // its place.
        EXPECT_FALSE(second.hasAttribute(NotificationSensorProperties::LabelInputReference));
    }
    // Unlike the timing of a logic channel, these values sit on the sensor item itself and not in
    // its first entry.
    EXPECT_DOUBLE_EQ(stored<double>(*target.sensor, VID_ON_TIME), 0.5);
    EXPECT_DOUBLE_EQ(stored<double>(*target.sensor, VID_MIN), 3.0);
}

TEST_F(NotificationSettingsTest, AChannelWithoutItsSensorExchangesNoMessages)
{
    const Channel note = notificationWithTwoItems();
    // Just the channel's reference goes. The fixture's Channel still holds the sensor item, so its
    // type's properties are found and the sensor part of the exchange still runs.
    edit([&] { note.item->removeReference(SensorReference); });
    const std::string xml = exportChannel(note);
    EXPECT_TRUE(textsAt(xml, "items").empty());

    const std::int64_t revision = model().revision();
    importChannel(channelXml("<items><item><message>new</message></item></items>"), note);
    EXPECT_EQ(model().revision(), revision);
    // The input entries in the channel stay too: without the sensor's message list the import
    // leaves both sides alone.
    EXPECT_EQ(note.item->childCount(TID_GROUP), 2);
}

// ---- bitmap selector ----

using BitmapSelectorSettingsTest = SensorSettingsTest;

TEST_F(BitmapSelectorSettingsTest, WritingGivesTheItemsTheirGraphicsAndTheSelfTest)
{
    const Channel selector = selectorWithThreeGraphics();
    const std::string xml = exportChannel(selector);
    // The self test is written under the channel element, beside the list, although it is stored
    // in the first entry of the sensor's list.
    EXPECT_EQ(textsAt(xml, "self_test_delay"), Texts{"1.25"});
    EXPECT_EQ(textsAt(xml, "self_test_icon_index"), Texts{"-2"});
    EXPECT_EQ(textsAt(xml, "items/item/value"), (Texts{"0.0", "1.0", "2.0"}));
    EXPECT_EQ(textsAt(xml, "items/item/max_duration"), (Texts{"10.0", "11.0", "12.0"}));
    // The fixture sets no off time, and an absent value gets no element.
    EXPECT_TRUE(textsAt(xml, "items/item/off_time").empty());
    EXPECT_EQ(textsAt(xml, "items/item/graphic"), (Texts{"off.png", "on.png", "fault.png"}));

    // A graphic whose bitmap is not in the setup is written empty, but written.
    edit([&] { setupItem().implChildAt(TID_BITMAP, 1)->removeFromParent(); });
    EXPECT_EQ(textsAt(exportChannel(selector), "items/item/graphic"), (Texts{"off.png", "", "fault.png"}));
}

TEST_F(BitmapSelectorSettingsTest, ReadingRebuildsTheItemsAndSetsGraphicReferences69And1000And1001)
{
    const std::string xml = exportChannel(selectorWithThreeGraphics());
    const Channel target = channelOf(TID_BITMAP_SEL, "Copy");
    // Two entries more than a fresh channel has; the import must end with exactly the three from
    // the archive.
    appendEntry(target.sensor);
    appendEntry(target.sensor);

    importChannel(xml, target);
    ASSERT_EQ(target.sensor->childCount(TID_GROUP), 3);
    // Written as numbers and not through graphicReferenceId, as a changed numbering would
    // otherwise move both sides together and pass unnoticed.
    const std::uint16_t references[] = {69, 1000, 1001};
    for (std::int32_t k = 0; k < 3; ++k) {
        const kelm::RCPtr<SetupItem> entry = entryOf(target.sensor, k);
        EXPECT_EQ(stored<double>(*entry, VID_DOUBLE), k);
        EXPECT_EQ(stored<double>(*entry, VID_DURATION), 10.0 + k);
        EXPECT_FALSE(entry->hasValue(VID_OFF_TIME));
        const kelm::RCPtr<SetupItemImpl> record = impl(target.item).findAttribute(references[k]);
        ASSERT_TRUE(record) << references[k];
        // The record on the channel names its target by type and file name.
        EXPECT_EQ(stored<std::uint16_t>(*record, VID_REF), TID_BITMAP);
        EXPECT_EQ(record->getString(VID_FILE_NAME), SelectorGraphics[k]);
    }
    const kelm::RCPtr<SetupItem> first = entryOf(target.sensor, 0);
    EXPECT_EQ(stored<double>(*first, VID_SELF_TEST_DELAY), 1.25);
    EXPECT_EQ(stored<std::int32_t>(*first, VID_SELF_TEST_ICON_INDEX), -2);
    // The self test belongs to the first entry alone, so later ones must not receive a copy.
    EXPECT_FALSE(entryOf(target.sensor, 1)->hasValue(VID_SELF_TEST_DELAY));

    // An item without "graphic" gets a reference with an empty file name.
    importChannel(channelXml("<items><item><value>4</value></item></items>"), target);
    ASSERT_EQ(target.sensor->childCount(TID_GROUP), 1);
    EXPECT_EQ(impl(target.item).findAttribute(69)->getString(VID_FILE_NAME), L"");
}

TEST_F(BitmapSelectorSettingsTest, AChannelWithoutItsSensorExchangesNothing)
{
    const Channel selector = selectorWithThreeGraphics();
    // The items live in the sensor, which the channel can no longer reach; the Channel struct
    // keeps it alive for the exchange.
    edit([&] { selector.item->removeReference(SensorReference); });
    EXPECT_TRUE(textsAt(exportChannel(selector), "items").empty());
    const std::int64_t revision = model().revision();
    importChannel(channelXml("<items><item><graphic>x.png</graphic></item></items>"), selector);
    EXPECT_EQ(model().revision(), revision);
}

// ---- malformed numbers in the lists ----

using ListSettingsTest = SensorSettingsTest;

TEST_F(ListSettingsTest, AMalformedNumberStopsTheReadWithTheEarlierEntriesKept)
{
    const Channel note = notificationWithTwoItems();
    // The channel part is exchanged before the sensor part, so the messages are already replaced
    // when "x" raises in the sensor's timing.
    EXPECT_THROW(importChannel(channelXml("<items><item><message>first</message><input>Speed</input></item></items>",
                                          "<on_time>0.75</on_time><off_time>x</off_time><min_on_time>2</min_on_time>"),
                               note),
                 kelm::BadStringConversion);
    // The channel's list came first and was read whole.
    ASSERT_EQ(note.sensor->childCount(TID_GROUP), 1);
    EXPECT_EQ(entryOf(note.sensor, 0)->getString(VID_VARSTR), L"first");
    EXPECT_EQ(entryOf(note.item, 0)->getReference(NotificationSensorProperties::InputReference), m_speed);
    // on_time was read before the bad off_time and is stored. min_on_time comes after it, so the 2
    // in the text is not reached and the fixture's 3.0 stays.
    EXPECT_EQ(stored<double>(*note.sensor, VID_ON_TIME), 0.75);
    EXPECT_EQ(stored<double>(*note.sensor, VID_MIN), 3.0);

    const Channel selector = selectorWithThreeGraphics();
    EXPECT_THROW(importChannel(channelXml("<items><item><value>1</value><graphic>on.png</graphic></item><item>"
                                          "<value>2</value><on_time>later</on_time><graphic>off.png</graphic>"
                                          "</item></items><self_test_delay>4</self_test_delay>"),
                               selector),
                 kelm::BadStringConversion);
    // The three old items are gone, and the second new one was already in the list when its
    // on_time raised.
    ASSERT_EQ(selector.sensor->childCount(TID_GROUP), 2);
    const kelm::RCPtr<SetupItem> first = entryOf(selector.sensor, 0);
    EXPECT_EQ(stored<double>(*first, VID_DOUBLE), 1.0);
    // Reference 69 pointed to "off.png" before; the first new item has moved it to "on.png".
    EXPECT_EQ(selector.item->getReference(69)->getString(VID_FILE_NAME), L"on.png");
    // The self test is read after the list, so the 4 was not reached, and the old 1.25 went with
    // the replaced first entry.
    EXPECT_FALSE(first->hasValue(VID_SELF_TEST_DELAY));
    const kelm::RCPtr<SetupItem> second = entryOf(selector.sensor, 1);
    EXPECT_EQ(stored<double>(*second, VID_DOUBLE), 2.0);
    // The value precedes on_time in the read and was stored; the text "later" raised before
    // anything was stored for the on time.
    EXPECT_FALSE(second->hasValue(VID_ON_TIME));
}

// The list elements are always written: a channel element without one left the list out.
TEST_F(ListSettingsTest, WithoutTheirListElementMessagesAndSelectorItemsStay)
{
    const Channel note = notificationWithTwoItems();
    const Channel selector = selectorWithThreeGraphics();
    for (const Channel* channel : {&note, &selector}) {
        const std::string xml = exportChannel(*channel);
        const std::int64_t revision = model().revision();
        // An item directly under the channel, outside the "items" element, must not count as a
        // list entry, and an unknown element in the sensor is passed over.
        importChannel(channelXml("<item><message>stray</message></item>", "<other/>"), *channel);
        EXPECT_EQ(model().revision(), revision) << xml;
        EXPECT_EQ(exportChannel(*channel), xml);
    }

    // The self test still goes into the selector's first item.
    const kelm::RCPtr<SetupItem> first = entryOf(selector.sensor, 0);
    importChannel(channelXml("<self_test_delay>4</self_test_delay>"), selector);
    ASSERT_EQ(selector.sensor->childCount(TID_GROUP), 3);
    // Still the same item: a missing list element leaves the entries in place, and the delay
    // changes from 1.25 to 4 inside the existing one.
    ASSERT_EQ(entryOf(selector.sensor, 0), first);
    EXPECT_EQ(stored<double>(*first, VID_SELF_TEST_DELAY), 4.0);
}
