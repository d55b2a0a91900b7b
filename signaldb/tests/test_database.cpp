// The object model: ownership and look-ups, the rules for storing attribute values, parsing
// value texts, frame formats, the bit-rate switch, cycle times and the selection flags.
#include "sdb_database.h"
#include "sdb_narrowcast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sdb::dbc;

namespace {

// Returns a new vector on each call, so a test can append to its copy while the shared constant
// stays as it is.
std::vector<std::string> standardNames()
{
    return {StandardFrameFormats.begin(), StandardFrameFormats.end()};
}

// The database takes ownership, so the returned reference is good only while db lives. Nothing
// here looks for an existing definition of the name, which lets a test add two definitions with
// the same one.
AttributeDef& addDef(Database& db, ObjectType objectType, const std::string& name, AttributeType type,
                     std::vector<std::string> enumerators = {})
{
    AttributeDef* def = db.addAttributeDef(std::make_unique<AttributeDef>(objectType, name, type));
    // The constructor takes no enumerators, so they are filled in through the pointer the database
    // hands back. For the other types the list simply stays empty.
    def->enumValues = std::move(enumerators);
    return *def;
}

// The logic_error text of a call, or "" when it throws none.
template <class Call>
std::string errorOf(Call call)
{
    // Only std::logic_error and types derived from it become text. Any other exception passes
    // through and fails the test that made the call.
    try {
        call();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

// Readers and writers build on these defaults, since an object that never has a field set keeps
// them. A changed default therefore changes what an incomplete input means.
TEST(SignalDatabaseModel, NewObjectsHaveTheirInitialValues)
{
    Database db;
    EXPECT_EQ(db.networkCount(), 0u);
    EXPECT_EQ(db.attributeDefCount(), 0u);
    EXPECT_TRUE(db.comment().empty());
    Network& network = db.addNetwork();
    EXPECT_EQ(network.database(), &db);
    EXPECT_TRUE(network.selected());
    EXPECT_TRUE(network.name().empty());
    Message& message = network.addMessage();
    EXPECT_EQ(message.network(), &network);
    EXPECT_EQ(message.id(), 0u);
    EXPECT_EQ(message.dlc(), 8u);
    EXPECT_TRUE(message.selected());
    Node& node = network.addNode();
    // A node is the exception among these objects: networks, messages and signals start selected,
    // a node does not.
    EXPECT_FALSE(node.selected());
    EXPECT_TRUE(node.name().empty());
    EXPECT_TRUE(network.nodeNames.empty()) << "addNode appends to the nodes, never to the node names";
    Signal& signal = message.addSignal();
    EXPECT_EQ(signal.message(), &message);
    EXPECT_EQ(signal.database(), &db);
    EXPECT_TRUE(signal.selected());
    const SignalInfo& info = signal.info();
    EXPECT_EQ(info.startBit, 0u);
    EXPECT_EQ(info.length, 0u);
    EXPECT_FALSE(info.bigEndian || info.isSigned || info.isMultiplexer || info.isMultiplexed);
    EXPECT_EQ(info.valueType, 0u);
    // Factor 1 and offset 0 leave a raw value unchanged, so a signal without scaling needs no
    // special case.
    EXPECT_EQ(info.factor, 1.0);
    EXPECT_EQ(info.offset, 0.0);
    EXPECT_EQ(info.minimum, 0.0);
    EXPECT_EQ(info.maximum, 0.0);
    EXPECT_EQ(info.multiplexValue, 0u);

    const AttributeDef def(ObjectType::Node, "X", AttributeType::Float);
    EXPECT_EQ(def.type(), AttributeType::Float);
    EXPECT_EQ(def.defaultValue.number, 0);
    EXPECT_TRUE(def.defaultValue.text.empty());
    // The range starts as Integer from 0 to 0 even though this definition is a Float. The
    // constructor does not derive the kind of range from the type.
    EXPECT_EQ(def.range.kind, RangeKind::Integer);
    EXPECT_EQ(def.range.minimum, 0);
    EXPECT_EQ(def.range.maximum, 0);
    EXPECT_TRUE(def.enumValues.empty());
}

// Callers hold references across later additions, so each object has to keep its address. The loop
// adds 1000 siblings at every level, enough to make a plain vector of objects reallocate and leave
// the references taken before it dangling.
TEST(SignalDatabaseModel, ReferencesStayValidWhileMoreObjectsAreAdded)
{
    Database db;
    Network& network = db.addNetwork();
    Message& first = network.addMessage();
    first.setName("First");
    Signal& firstSignal = first.addSignal();
    firstSignal.info().name = "S0";
    for (int i = 0; i < 1000; ++i) {
        db.addNetwork();
        network.addMessage().addSignal();
        first.addSignal();
        network.addNode();
    }
    EXPECT_EQ(first.name(), "First");
    EXPECT_EQ(firstSignal.info().name, "S0");
    // Comparing addresses proves that index 0 is still the same object and not a copy with equal
    // contents.
    EXPECT_EQ(&network.messageAt(0), &first);
    EXPECT_EQ(&db.networkAt(0), &network);
    // The signals added in the loop have empty names, so only the first one can match "S0".
    EXPECT_EQ(first.findSignal("S0"), &firstSignal);
}

TEST(SignalDatabaseModel, LookUpsByNameFindTheFirstOfThatExactName)
{
    Database db;
    // Two definitions share a name but differ in object type and value type. The look-up goes by
    // name alone, so the one added first wins and the Signal definition cannot be reached this
    // way.
    AttributeDef& messageDef = addDef(db, ObjectType::Message, "Same", AttributeType::Int);
    addDef(db, ObjectType::Signal, "Same", AttributeType::String);
    EXPECT_EQ(db.findAttributeDef("Same"), &messageDef);
    EXPECT_EQ(db.findAttributeDef(std::string("Same")), &messageDef);
    // Names are compared whole and with their case: neither a different first letter nor a mere
    // prefix matches.
    EXPECT_EQ(db.findAttributeDef("same"), nullptr);
    EXPECT_EQ(db.findAttributeDef("Sam"), nullptr);
    // findOrCreate takes the first of the name whatever its kinds, and makes one only when none.
    EXPECT_EQ(db.findOrCreateAttributeDef(ObjectType::Node, "Same", AttributeType::Float), &messageDef);
    AttributeDef* made = db.findOrCreateAttributeDef(ObjectType::Node, "New", AttributeType::Float);
    // Two definitions named "Same" and the one just made give 3, which also shows that the earlier
    // call with an existing name added nothing.
    EXPECT_EQ(db.attributeDefCount(), 3u);
    EXPECT_EQ(made->objectType, ObjectType::Node);
    EXPECT_EQ(made->type(), AttributeType::Float);

    Network& network = db.addNetwork();
    Node& node = network.findOrCreateNode("ECU");
    // The second call has to return the very node the first one made; the count of 1 below
    // confirms that no duplicate was added.
    EXPECT_EQ(&network.findOrCreateNode("ECU"), &node);
    EXPECT_EQ(network.findNode("ECU1"), nullptr);
    EXPECT_EQ(network.nodeCount(), 1u);
    Message& message = network.addMessage();
    // "A" is a prefix of "AB" and comes first, so a look-up that compared only the shorter length
    // would return the wrong signal.
    message.addSignal().info().name = "A";
    Signal& second = message.addSignal();
    second.info().name = "AB";
    EXPECT_EQ(message.findSignal("AB"), &second);
    EXPECT_EQ(message.findSignal("B"), nullptr);
}

// A message names its transmitter, and the node of that name lists the message. Both sides have to
// change together, whether the transmitter changes or the message is removed.
TEST(SignalDatabaseModel, TransmitterMovesTheMessageBetweenNodeLists)
{
    Database db;
    Network& network = db.addNetwork();
    Message& a = network.addMessage();
    Message& b = network.addMessage();
    a.setTransmitter("ECU1");
    b.setTransmitter("ECU1");
    // No node was added by hand, so setTransmitter has to create the one it names. Otherwise
    // findNode would give null here.
    Node& ecu1 = *network.findNode("ECU1");
    ASSERT_EQ(ecu1.messageCount(), 2u);
    // The move takes the message out of the old node's list before or after adding it to the new
    // one, and b slides from index 1 to index 0.
    a.setTransmitter("ECU2");
    EXPECT_EQ(a.transmitter(), "ECU2");
    ASSERT_EQ(ecu1.messageCount(), 1u);
    EXPECT_EQ(&ecu1.messageAt(0), &b);
    Node& ecu2 = *network.findNode("ECU2");
    ASSERT_EQ(ecu2.messageCount(), 1u);
    // Setting the same transmitter again must not append a second entry.
    a.setTransmitter("ECU2");
    EXPECT_EQ(ecu2.messageCount(), 1u) << "a node lists a message once";

    // The reference b is not used as a message after this call. The transmitting node has to drop
    // its entry as well, or it would go on handing out a message its network no longer has.
    network.removeMessage(b);
    EXPECT_EQ(network.messageCount(), 1u);
    EXPECT_EQ(ecu1.messageCount(), 0u) << "the node no longer lists the removed message";
    EXPECT_EQ(&network.messageAt(0), &a);
    EXPECT_EQ(ecu2.messageCount(), 1u);
}

// A first value for an Enum definition is completed to a pair of text and index. A String supplies
// the text and the index is looked up ("Two" gives 2), an Int supplies the index and the text is
// looked up (1 gives "One"). A value that is already an Enum is stored without being compared with
// the enumerators.
TEST(SignalDatabaseModel, StoringAValueByTheEnumRules)
{
    Database db;
    const AttributeDef& enumDef = addDef(db, ObjectType::Message, "E", AttributeType::Enum, {"Zero", "One", "Two"});
    struct Case
    {
        const char* name;
        AttributeValue given;
        AttributeValue stored;
    } cases[] = {
        {"a String by name", AttributeValue::fromString("Two"), AttributeValue::fromEnum("Two", 2)},
        {"an Int by index", AttributeValue::fromInt(1), AttributeValue::fromEnum("One", 1)},
        {"an Enum unchanged, even one no enumerator names", AttributeValue::fromEnum("Other", 7),
         AttributeValue::fromEnum("Other", 7)},
    };
    for (const Case& c : cases) {
        // Each case needs an empty container, because a value already stored for the definition
        // would be replaced without any conversion.
        AttributeValues values;
        Database::attributeValue(values, enumDef, c.given);
        ASSERT_EQ(values.size(), 1u) << c.name;
        // The entry refers to the definition by address and does not copy it, so the definition
        // has to outlive the values.
        EXPECT_EQ(values.at(0).definition, &enumDef) << c.name;
        EXPECT_EQ(values.at(0).value, c.stored) << c.name;
    }
    AttributeValues values;
    // The shortcut for plain strings follows the same rule as a String value: "Zero" is found at
    // position 0 and stored as an Enum.
    Database::setAttributeString(values, enumDef, "Zero");
    EXPECT_EQ(values.at(0).value, AttributeValue::fromEnum("Zero", 0));
}

TEST(SignalDatabaseModel, RefusedValuesThrowTheirTextsAndChangeNothing)
{
    Database db;
    const AttributeDef& enumDef = addDef(db, ObjectType::Message, "E", AttributeType::Enum, {"A", "B"});
    // An Enum definition without enumerators refuses a String and an Int with different texts. For
    // the String the empty list is reported itself; for the Int, index 0 is already out of range
    // in a list of size 0.
    const AttributeDef& emptyEnum = addDef(db, ObjectType::Message, "Empty", AttributeType::Enum);
    const AttributeDef& intDef = addDef(db, ObjectType::Message, "I", AttributeType::Int);
    const AttributeDef& stringDef = addDef(db, ObjectType::Message, "S", AttributeType::String);
    // The error texts are compared in full, so rewording one in the library means changing it here
    // too.
    struct Case
    {
        const AttributeDef* def;
        AttributeValue value;
        const char* error;
    } cases[] = {
        {&emptyEnum, AttributeValue::fromString("A"), "AttributeDef has no enum values defined"},
        {&enumDef, AttributeValue::fromString("C"), "AttributeValue string not found in enum values"},
        {&enumDef, AttributeValue::fromInt(2), "AttributeValue int out of range for enum values"},
        // Compared as unsigned: a negative index is out of range too.
        {&enumDef, AttributeValue::fromInt(-1), "AttributeValue int out of range for enum values"},
        {&emptyEnum, AttributeValue::fromInt(0), "AttributeValue int out of range for enum values"},
        {&enumDef, AttributeValue::fromFloat(1.0),
         "AttributeValue must be of type Enum or String for AttributeDef with enum values"},
        {&intDef, AttributeValue::fromString("1"), "AttributeValue type does not match AttributeDef type"},
        {&stringDef, AttributeValue::fromInt(1), "AttributeValue type does not match AttributeDef type"},
        {&intDef, AttributeValue::fromEnum("A", 0), "AttributeValue type does not match AttributeDef type"},
    };
    // This definition supplies an unrelated entry that every refused call has to leave alone.
    const AttributeDef& other = addDef(db, ObjectType::Message, "Other", AttributeType::String);
    for (const Case& c : cases) {
        // The container starts with one entry under another definition. The refused value is thus
        // still a first value for its own definition and gets checked, and an entry added before
        // the throw would show as a size of 2.
        AttributeValues values;
        Database::attributeValue(values, other, AttributeValue::fromString("kept"));
        EXPECT_EQ(errorOf([&] { Database::attributeValue(values, *c.def, c.value); }), c.error) << c.def->name;
        ASSERT_EQ(values.size(), 1u) << c.def->name;
        EXPECT_EQ(values.at(0).definition, &other) << c.def->name;
        EXPECT_EQ(values.at(0).value, AttributeValue::fromString("kept")) << c.def->name;
    }
}

// The checks and conversions apply only while the container has no entry for the definition. From
// then on the value is overwritten as given.
TEST(SignalDatabaseModel, ASecondValueReplacesTheFirstWithoutAnyCheck)
{
    Database db;
    const AttributeDef& enumDef = addDef(db, ObjectType::Message, "E", AttributeType::Enum, {"A", "B"});
    AttributeValues values;
    // This first value goes through the rules and is stored as the Enum "B" with index 1.
    Database::attributeValue(values, enumDef, AttributeValue::fromString("B"));
    // Each of these would be refused as a first value.
    for (const AttributeValue& second : {AttributeValue::fromString("Nowhere"), AttributeValue::fromInt(99),
                                         AttributeValue::fromFloat(2.5)}) {
        // The container is kept across the passes, so each value replaces the one before it. Under
        // an Enum definition a String, an Int or a Float can therefore be stored, and code that
        // reads an entry has to look at the type of the value, not of the definition.
        Database::attributeValue(values, enumDef, second);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.at(0).value, second);
    }
}

// Parsing does not fail on bad text: it falls back to zero or to a String, depending on the type
// of the definition.
TEST(SignalDatabaseModel, ParseValueByDefinitionType)
{
    const AttributeDef floatDef(ObjectType::Message, "F", AttributeType::Float);
    const AttributeDef intDef(ObjectType::Message, "I", AttributeType::Int);
    AttributeDef enumDef(ObjectType::Message, "E", AttributeType::Enum);
    enumDef.enumValues = {"A", "B", "C"};
    const AttributeDef stringDef(ObjectType::Message, "S", AttributeType::String);
    // Numbers are read from the longest usable start of the text after leading blanks: "3e" gives
    // 3, "1.2.3" gives 1.2 and a text without digits gives 0. An Enum text is tried as an index,
    // so "2" gives "C"; out of range or not a number, it stays a String. The name "B" is also left
    // as a String, because turning names into indexes is the work of storing, not of parsing.
    struct Case
    {
        const AttributeDef* def;
        const char* text;
        AttributeValue want;
    } cases[] = {
        {&floatDef, "  2.5e1xyz", AttributeValue::fromFloat(25.0)},
        {&floatDef, "-1.5", AttributeValue::fromFloat(-1.5)},
        {&floatDef, "+.5", AttributeValue::fromFloat(0.5)},
        {&floatDef, "1.2.3", AttributeValue::fromFloat(1.2)},
        {&floatDef, "3e", AttributeValue::fromFloat(3.0)},
        {&floatDef, "abc", AttributeValue::fromFloat(0.0)},
        {&floatDef, "-", AttributeValue::fromFloat(0.0)},
        {&floatDef, "", AttributeValue::fromFloat(0.0)},
        {&intDef, " -42x", AttributeValue::fromInt(-42)},
        {&intDef, "+7", AttributeValue::fromInt(7)},
        {&intDef, "x7", AttributeValue::fromInt(0)},
        {&intDef, "1.9", AttributeValue::fromInt(1)},
        {&enumDef, "2", AttributeValue::fromEnum("C", 2)},
        {&enumDef, " +1", AttributeValue::fromEnum("B", 1)},
        {&enumDef, "3", AttributeValue::fromString("3")},
        {&enumDef, "-1", AttributeValue::fromString("-1")},
        {&enumDef, "B", AttributeValue::fromString("B")},
        {&stringDef, " 12 ", AttributeValue::fromString(" 12 ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.def->parseValue(c.text), c.want) << c.def->name << " '" << c.text << "'";
    // The C conversion's range: an infinity beyond the largest double, zero below the smallest.
    EXPECT_EQ(floatDef.parseValue("1e999").real(), std::numeric_limits<double>::infinity());
    // The sign has to survive the overflow.
    EXPECT_EQ(floatDef.parseValue("-1e999").real(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(floatDef.parseValue("1e-999").real(), 0.0);
    // Here the exponent alone would still fit a double. Only together with the zeros after the
    // point does the number fall below the smallest one, so a check of the exponent by itself
    // would miss it.
    EXPECT_EQ(floatDef.parseValue("0.0000000000000000000000000000000000000000001e-300").real(), 0.0);
    // The smallest denormal has to come back as itself and not be flushed to zero.
    EXPECT_EQ(floatDef.parseValue("4.9e-324").real(), std::numeric_limits<double>::denorm_min());
    // Digits beyond 64 bits wrap, as the accumulation has no overflow check.
    EXPECT_EQ(intDef.parseValue("18446744073709551617").number, 1);
}

TEST(SignalDatabaseModel, EnumeratorListOperations)
{
    AttributeDef def(ObjectType::Message, "E", AttributeType::Enum);
    def.addEnumValue("A");
    // Adding a name that is already in the list does nothing, so the index of an enumerator stays
    // unique.
    def.addEnumValue("A");
    def.addEnumValue("B");
    EXPECT_EQ(def.enumValues, (std::vector<std::string>{"A", "B"}));
    // An index inside the list overwrites that position, so "A" becomes "X". An index past the end
    // appends without padding, and only if the name is new: "B" at 5 is ignored, while "C" at 5
    // lands at position 2.
    def.setEnumValueAt("X", 0);
    def.setEnumValueAt("B", 5);
    def.setEnumValueAt("C", 5);
    EXPECT_EQ(def.enumValues, (std::vector<std::string>{"X", "B", "C"}));
    EXPECT_TRUE(def.hasEnumValue("C"));
    EXPECT_FALSE(def.hasEnumValue("c"));
    // This call replaces the whole list and merges nothing.
    def.setEnumValues({"Only"});
    EXPECT_EQ(def.enumValues, (std::vector<std::string>{"Only"}));
}

// Whether a message is CAN FD is read from its first "VFrameFormat" entry. An Enum value can
// qualify by its text, a number only by being 15.
TEST(SignalDatabaseModel, FrameFormatDecidesCanFd)
{
    Database db;
    Network& network = db.addNetwork();
    const AttributeDef& enumDef =
        addDef(db, ObjectType::Message, AttributeNames.frameFormat, AttributeType::Enum, standardNames());

    Message& extended = network.addMessage();
    // The name is looked up in the standard list, where it stands at position 15.
    Database::setAttributeString(extended.attributes(), enumDef, "ExtendedCAN_FD");
    EXPECT_EQ(extended.attributes().at(0).value, AttributeValue::fromEnum("ExtendedCAN_FD", 15));
    EXPECT_TRUE(extended.isCanFd());

    Message& standard = network.addMessage();
    // Storing by index fills in the text, and it is the text that makes index 14 count as CAN FD.
    Database::attributeValue(standard.attributes(), enumDef, AttributeValue::fromInt(14));
    EXPECT_EQ(standard.attributes().at(0).value, AttributeValue::fromEnum("StandardCAN_FD", 14));
    EXPECT_TRUE(standard.isCanFd()) << "CAN FD by its text";

    Message& classic = network.addMessage();
    // Position 1 is "ExtendedCAN", one of the two classic formats.
    Database::attributeValue(classic.attributes(), enumDef, AttributeValue::fromInt(1));
    EXPECT_FALSE(classic.isCanFd());
    EXPECT_FALSE(network.addMessage().isCanFd()) << "no frame format at all";

    // A second database whose "VFrameFormat" is an Int: only the number 15 is CAN FD.
    Database intDb;
    Network& intNetwork = intDb.addNetwork();
    const AttributeDef& intDef = addDef(intDb, ObjectType::Message, AttributeNames.frameFormat, AttributeType::Int);
    Message& fourteen = intNetwork.addMessage();
    // An Int value brings no enumerator name with it, so 14 does not qualify here although the
    // same index did in the Enum definition above.
    Database::attributeValue(fourteen.attributes(), intDef, AttributeValue::fromInt(14));
    EXPECT_FALSE(fourteen.isCanFd());
    Message& fifteen = intNetwork.addMessage();
    Database::attributeValue(fifteen.attributes(), intDef, AttributeValue::fromInt(15));
    EXPECT_TRUE(fifteen.isCanFd());

    // A Float truncated toward zero; only the first entry of that name counts.
    const AttributeDef& floatDef = addDef(intDb, ObjectType::Message, AttributeNames.frameFormat, AttributeType::Float);
    Message& real = intNetwork.addMessage();
    // Truncation turns 15.9 into 15; rounding would give 16 and the message would not count as CAN
    // FD.
    Database::attributeValue(real.attributes(), floatDef, AttributeValue::fromFloat(15.9));
    EXPECT_TRUE(real.isCanFd());
    // Entries are kept per definition, not per name. This call therefore adds a second entry
    // behind the Int 14 instead of replacing it, and the first one still decides.
    Database::attributeValue(fourteen.attributes(), floatDef, AttributeValue::fromFloat(15.0));
    EXPECT_FALSE(fourteen.isCanFd()) << "the second entry of the name is not looked at";
}

// Setting a format by name may first have to extend the enumerator list, so that the standard
// names stand at their fixed indexes. Names of the user's own keep their positions, since stored
// values refer to them by index.
TEST(SignalDatabaseModel, SetFrameFormatCompletesTheEnumerators)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> before;
        const char* format;
        std::vector<std::string> after;
        std::int64_t index;
    };
    // Expected result for {"A", "reserved"}: "A" holds position 0, so "StandardCAN" has to move.
    // Position 1 becomes "ExtendedCAN", twelve fillers take positions 2 to 13, the CAN FD names
    // land on 14 and 15, and "StandardCAN" follows at 16.
    std::vector<std::string> merged{"A", "ExtendedCAN"};
    for (int i = 0; i < 12; ++i)
        merged.emplace_back("reserved");
    merged.insert(merged.end(), {"StandardCAN_FD", "ExtendedCAN_FD", "StandardCAN"});
    // The standard list fills positions 0 to 15, so a name of its own gets index 16.
    std::vector<std::string> withCustom = standardNames();
    withCustom.emplace_back("Custom");
    std::vector<std::string> gaps{"", "reserved", "reserved", "Own"};
    // Position 0 was empty and position 1 reserved, so both take their standard names. "Own" stays
    // at 3, where the standard list has only a filler, so nothing has to be appended for it.
    std::vector<std::string> gapsAfter{"StandardCAN", "ExtendedCAN", "reserved", "Own"};
    // Ten fillers for positions 4 to 13 put the two CAN FD names at 14 and 15.
    for (int i = 4; i < 14; ++i)
        gapsAfter.emplace_back("reserved");
    gapsAfter.insert(gapsAfter.end(), {"StandardCAN_FD", "ExtendedCAN_FD"});
    // The last case shows the shortcut: a format already in the list is used where it stands, and
    // the list is not completed to sixteen names.
    const Case cases[] = {
        {"no enumerators: the standard sixteen", {}, "StandardCAN_FD", standardNames(), 14},
        {"A is kept, StandardCAN set aside and appended", {"A", "reserved"}, "ExtendedCAN", merged, 1},
        {"a name of its own is appended", {}, "Custom", withCustom, 16},
        {"empty and reserved positions take the standard names", gaps, "ExtendedCAN_FD", gapsAfter, 15},
        {"a name already there changes nothing", {"X", "ExtendedCAN"}, "ExtendedCAN", {"X", "ExtendedCAN"}, 1},
    };
    for (const Case& c : cases) {
        Database db;
        AttributeDef& def = addDef(db, ObjectType::Message, AttributeNames.frameFormat, AttributeType::Enum, c.before);
        Message& message = db.addNetwork().addMessage();
        // The message reaches the definition through its network and database, which is why it has
        // to be created inside db.
        message.setFrameFormat(c.format);
        EXPECT_EQ(def.enumValues, c.after) << c.name;
        ASSERT_EQ(message.attributes().size(), 1u) << c.name;
        EXPECT_EQ(message.attributes().at(0).value, AttributeValue::fromEnum(c.format, c.index)) << c.name;
        // The existing definition is completed in place; a second one of the same name would never
        // be found by name.
        EXPECT_EQ(db.attributeDefCount(), 1u) << c.name;
    }

    // The four setters, on a database that has no definition yet.
    Database db;
    Network& network = db.addNetwork();
    Message& m = network.addMessage();
    // With no definition present, the setter creates one with the sixteen standard names before it
    // stores the value.
    m.setStandardCan();
    ASSERT_NE(db.findAttributeDef(AttributeNames.frameFormat), nullptr);
    EXPECT_EQ(db.findAttributeDef(AttributeNames.frameFormat)->enumValues, standardNames());
    EXPECT_EQ(m.attributes().at(0).value, AttributeValue::fromEnum("StandardCAN", 0));
    // The message already has a frame format, so the new one overwrites it as a bare String
    // without an index. The text alone still makes isCanFd true.
    m.setExtendedCanFd();
    EXPECT_EQ(m.attributes().at(0).value, AttributeValue::fromString("ExtendedCAN_FD")) << "replaced as given";
    EXPECT_TRUE(m.isCanFd());
    // A fresh message has no entry yet, so this setter goes through the Enum rules and gets index
    // 14.
    Message& n = network.addMessage();
    n.setStandardCanFd();
    EXPECT_EQ(n.attributes().at(0).value, AttributeValue::fromEnum("StandardCAN_FD", 14));
    n.setExtendedCan();
    EXPECT_FALSE(n.isCanFd());
}

// The stored index is the opposite of the flag: true stores "0" at index 0, false stores "1" at
// index 1. The default of a newly made definition is the value that false gives.
TEST(SignalDatabaseModel, CanFdBrsStoresZeroForASwitchedBitRate)
{
    for (const bool flag : {true, false}) {
        Database db;
        Message& message = db.addNetwork().addMessage();
        message.setCanFdBrs(flag);
        const AttributeDef* def = db.findAttributeDef(AttributeNames.canFdBrs);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->enumValues, (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(def->defaultValue, AttributeValue::fromEnum("1", 1));
        EXPECT_EQ(message.attributes().at(0).value, flag ? AttributeValue::fromEnum("0", 0) : AttributeValue::fromEnum("1", 1));
    }
    // An existing definition of another type becomes an Enum one by its default, and keeps its
    // enumerators.
    Database db;
    // The definition starts as a String one with enumerators of its own. Because the setter picks
    // by index and not by name, false selects position 1, which is "on" here.
    AttributeDef& def = addDef(db, ObjectType::Message, AttributeNames.canFdBrs, AttributeType::String, {"off", "on"});
    Message& message = db.addNetwork().addMessage();
    message.setCanFdBrs(false);
    // The reference def sees the new type because the setter changes the existing definition
    // instead of adding another.
    EXPECT_EQ(def.type(), AttributeType::Enum);
    EXPECT_EQ(message.attributes().at(0).value, AttributeValue::fromEnum("on", 1));
}

TEST(SignalDatabaseModel, CycleTime)
{
    Database db;
    Network& network = db.addNetwork();
    Message& message = network.addMessage();
    // A result of 0 does not tell a missing cycle time from a stored 0.
    EXPECT_EQ(message.cycleTime(), 0) << "none stored";
    message.setCycleTime(100);
    EXPECT_EQ(message.cycleTime(), 100);
    // The setter also creates the definition it needs, as an Int for messages.
    const AttributeDef* def = db.findAttributeDef(AttributeNames.cycleTime);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->objectType, ObjectType::Message);
    EXPECT_EQ(def->type(), AttributeType::Int);

    Database floats;
    const AttributeDef& floatDef = addDef(floats, ObjectType::Message, AttributeNames.cycleTime, AttributeType::Float);
    Message& a = floats.addNetwork().addMessage();
    // Rounding down would give -100, so the negative value tells truncation apart from it.
    Database::attributeValue(a.attributes(), floatDef, AttributeValue::fromFloat(-99.9));
    EXPECT_EQ(a.cycleTime(), -99) << "truncated toward zero";
    Message& b = floats.networkAt(0).addMessage();
    // The language leaves the conversion of a NaN to an integer undefined, so the test pins one
    // result: the smallest 64-bit integer.
    Database::attributeValue(b.attributes(), floatDef, AttributeValue::fromFloat(std::nan("")));
    EXPECT_EQ(b.cycleTime(), std::numeric_limits<std::int64_t>::min()) << "as the processor truncates";
}

// A flag set on an object goes down to everything below it, and the objects above are then brought
// into line: a parent is selected as long as one child is. Each step here starts from the state
// the previous one left, so their order matters.
TEST(SignalDatabaseModel, SelectionStaysConsistentUpwards)
{
    Database db;
    Network& network = db.addNetwork();
    Message& a = network.addMessage();
    Message& b = network.addMessage();
    Signal& a1 = a.addSignal();
    Signal& a2 = a.addSignal();
    Signal& b1 = b.addSignal();
    Node& node = network.addNode();
    node.setName("N");
    // This ties b to the node, which matters only further down, when selecting the node has to
    // reach b and not a.
    b.setTransmitter("N");

    b.setSelected(false);
    EXPECT_FALSE(b.selected());
    EXPECT_FALSE(b1.selected()) << "a message passes its flag to its signals";
    EXPECT_TRUE(network.selected()) << "another message is still selected";

    a1.setSelected(false);
    EXPECT_TRUE(a.selected()) << "a2 is still selected";
    // With a2 gone, a has no selected signal left. As b was deselected earlier, the change goes on
    // up to the network.
    a2.setSelected(false);
    EXPECT_FALSE(a.selected()) << "the last signal deselected";
    EXPECT_FALSE(network.selected()) << "no message left selected";

    // Selecting one signal selects its message and network but not the sibling message a.
    b1.setSelected(true);
    EXPECT_TRUE(b.selected());
    EXPECT_TRUE(network.selected());
    EXPECT_FALSE(a.selected());

    network.setSelected(true);
    EXPECT_TRUE(a.selected() && a1.selected() && a2.selected() && b.selected() && b1.selected());
    network.setSelected(false);
    EXPECT_FALSE(network.selected() || a.selected() || a1.selected() || b1.selected());

    // A node selects what it transmits, and the network with it.
    node.setSelected(true);
    EXPECT_TRUE(node.selected());
    // Everything but the node flag was deselected just before, so these flags can only come from
    // the node.
    EXPECT_TRUE(b.selected() && b1.selected());
    EXPECT_FALSE(a.selected());
    EXPECT_TRUE(network.selected());

    // setAllSelected leaves node flags as they were.
    db.setAllSelected(false);
    // The node stays selected although the message it transmits no longer is.
    EXPECT_TRUE(node.selected());
    EXPECT_FALSE(network.selected() || a.selected() || b.selected() || b1.selected());
    // A new node starts deselected, so this shows the same rule for the other direction: selecting
    // everything does not reach it either.
    Node& other = network.addNode();
    db.setAllSelected(true);
    EXPECT_FALSE(other.selected());
    EXPECT_TRUE(network.selected() && a.selected() && a2.selected() && b1.selected());
}

TEST(SignalDatabaseModel, NamesAndSignalInfo)
{
    Database db;
    Network& network = db.addNetwork();
    network.setName("CAN1");
    EXPECT_EQ(network.name(), "CAN1");
    Message& message = network.addMessage();
    message.setName("M");
    // The top bit marks an extended identifier in DBC. The model keeps it in the number, so code
    // that needs the bare 29 bits has to mask it off.
    message.setId(0x80000123u);
    // The value is the length in bytes, so 64 is stored as it is and not as a four-bit length
    // code.
    message.setDlc(64);
    EXPECT_EQ(message.id(), 0x80000123u) << "stored exactly as given";
    EXPECT_EQ(message.dlc(), 64u);
    SignalInfo info;
    info.name = "S";
    info.startBit = 7;
    info.receivers = {"A", "B"};
    // Descriptions may belong to negative values. The writer puts -1 into the file as 4294967295,
    // its 32-bit two's complement.
    info.valueTable = {{-1, "Err"}, {1, "On"}};
    Signal& signal = message.addSignal();
    // The whole record is replaced at once, so fields not set in info arrive with their defaults.
    signal.setInfo(info);
    EXPECT_EQ(signal.info().name, "S");
    EXPECT_EQ(signal.info().startBit, 7u);
    EXPECT_EQ(signal.info().receivers, info.receivers);
    EXPECT_EQ(signal.info().valueTable, info.valueTable);
    EXPECT_EQ(message.signalCount(), 1u);
    EXPECT_EQ(&message.signalAt(0), &signal);
}

TEST(NarrowCast, FitsOrThrowsTheWindowsSpelling)
{
    // 0 and 65535 are the two ends of the target's range and have to pass. The extra parentheses
    // keep the macro from splitting its argument at the comma between the template arguments.
    EXPECT_EQ((sdb::narrow_cast<unsigned short, unsigned int>(65535u)), 65535u);
    EXPECT_EQ((sdb::narrow_cast<unsigned short, unsigned int>(0u)), 0u);
    try {
        // 65536 is the first value that does not fit; a plain cast would quietly turn it into 0.
        sdb::narrow_cast<unsigned short, unsigned int>(65536u);
        // Reached only when nothing was thrown, as a missing exception would otherwise let the
        // test pass.
        FAIL() << "no error";
    } catch (const sdb::narrow_cast_error& error) {
        EXPECT_STREQ(error.what(),
                     "unsigned short __cdecl sdb::narrow_cast<unsigned short,unsigned int>(unsigned int) failed");
        // A handler that knows only std::runtime_error gets the same text. The error is not a
        // std::logic_error, so errorOf would not catch it.
        const std::runtime_error& base = error;
        EXPECT_STREQ(base.what(), error.what());
    }
}
