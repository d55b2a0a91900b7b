// The signal database: the content of a DBC file in memory. A Database owns its networks and
// its attribute definitions, a Network its messages and nodes, a Message its signals; the back
// pointers (network to database, message to network, signal to message) are set when an object
// is created and never change, so objects are made only by their owner's add operations and
// are neither copied nor moved. Every container holds its objects through owning pointers: a
// reference an add operation returns stays valid while more objects are added.
//
// A plain object model: no virtual operations, no threads, no locks. Text is narrow; what the
// reader fills for the import is UTF-8. Errors are std::logic_error with the fixed texts of
// Database::attributeValue and sdb::narrow_cast_error (sdb_narrowcast.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdb::dbc {

class Database;
class Network;
class Node;
class Message;
class Signal;
struct ExportText;

enum class AttributeType : std::uint8_t
{
    Int = 1,
    Float = 2,
    String = 3,
    Enum = 4,
};

// The object kind an attribute definition is for (1 is not used).
enum class ObjectType : std::uint8_t
{
    Network = 0,
    Signal = 2,
    Message = 3,
    Node = 4,
};

// The attributes the library itself reads or writes.
struct AttributeNameTable
{
    const char* databaseName = "DBName";
    const char* cycleTime = "GenMsgCycleTime";
    const char* sendType = "GenMsgSendType";
    const char* frameFormat = "VFrameFormat";
    const char* canFdBrs = "CANFD_BRS";
};
inline constexpr AttributeNameTable AttributeNames{};

// The enumerators of "VFrameFormat", index = position.
inline constexpr const char* ReservedFrameFormat = "reserved";
inline constexpr std::array<const char*, 16> StandardFrameFormats{
    "StandardCAN", "ExtendedCAN", "reserved", "reserved", "reserved", "reserved",
    "reserved",    "reserved",    "reserved", "reserved", "reserved", "reserved",
    "reserved",    "reserved",    "StandardCAN_FD", "ExtendedCAN_FD",
};
inline constexpr std::size_t StandardCanFdIndex = 14;
inline constexpr std::size_t ExtendedCanFdIndex = 15;

// A typed attribute value. `number` is one 64-bit field: the integer of an Int, the index of an
// Enum (with the enumerator's name in `text`), the bits of the double of a Float.
struct AttributeValue
{
    AttributeType type = AttributeType::String;
    std::string text;
    std::int64_t number = 0;

    static AttributeValue fromInt(std::int64_t value);
    static AttributeValue fromFloat(double value);
    static AttributeValue fromString(std::string text);
    static AttributeValue fromEnum(std::string name, std::int64_t index);

    // The double of a Float value.
    double real() const;
    // The number as an integer: a Float truncated toward zero, as the processor's truncating
    // conversion does (NaN and values beyond the 64-bit range give the lowest 64-bit value).
    std::int64_t truncated() const;

    bool operator==(const AttributeValue&) const = default;
};

enum class RangeKind : std::uint8_t
{
    Integer = 1,
    Float = 2,
};

// The range a definition gives; recorded, never enforced.
struct AttributeRange
{
    RangeKind kind = RangeKind::Integer;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    double floatMinimum = 0.0;
    double floatMaximum = 0.0;
};

struct AttributeDef
{
    // An empty default of the value type, range kind Integer with 0 and 0, no enumerators.
    AttributeDef(ObjectType objectType, std::string name, AttributeType valueType);

    std::string name;
    ObjectType objectType;
    // Its type is also the definition's value type: one field holds both.
    AttributeValue defaultValue;
    AttributeRange range;
    std::vector<std::string> enumValues;

    AttributeType type() const { return defaultValue.type; }
    bool hasEnumValue(std::string_view text) const;
    // Appends unless present.
    void addEnumValue(const std::string& text);
    // Replaces the enumerator at index when there is one, else appends unless present.
    void setEnumValueAt(const std::string& text, std::size_t index);
    void setEnumValues(std::vector<std::string> values);
    // A value of this definition's type from the text of a DBC attribute line (Float: the
    // longest run of number characters; Int: sign and digits; Enum: an index when the digits
    // give a valid one, else a String of the whole text; anything else: a String).
    AttributeValue parseValue(std::string_view text) const;
};

struct AttributeEntry
{
    const AttributeDef* definition = nullptr;
    AttributeValue value;
};

// The values of one object, at most one entry per definition, in the order they were stored.
// Entries are added only through Database::attributeValue, which keeps that rule.
class AttributeValues
{
public:
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const AttributeEntry& at(std::size_t index) const { return m_entries.at(index); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    // The entry of that definition, or none.
    const AttributeEntry* find(const AttributeDef& definition) const;
    // The first entry whose definition has that name, or none.
    const AttributeEntry* findNamed(std::string_view name) const;

private:
    friend class Database;
    std::vector<AttributeEntry> m_entries;
};

// True when the message whose values these are has a CAN FD frame format: the first entry of a
// definition named "VFrameFormat" holds the text "StandardCAN_FD" or "ExtendedCAN_FD", or the
// number 15 (14 as a number is not CAN FD).
bool frameFormat(const AttributeValues& values);

struct SignalInfo
{
    std::string name;
    std::uint16_t startBit = 0;
    std::uint16_t length = 0;
    bool bigEndian = false;      // Motorola byte order, "@0"; clear: Intel, "@1"
    bool isSigned = false;       // "-"
    bool isMultiplexer = false;  // the multiplexer switch, "M"
    bool isMultiplexed = false;  // "m" with a value
    std::uint8_t valueType = 0;  // 0 integer, 1 IEEE single, 2 IEEE double
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::uint32_t multiplexValue = 0;
    std::string unit;
    std::string comment;
    std::vector<std::string> receivers;
    // Filled by the reader in the order of the file; the writer does not read it.
    std::vector<std::pair<std::int32_t, std::string>> valueDescriptions;
    // Filled by callers; the writer writes it; the reader leaves it empty.
    std::map<std::int32_t, std::string> valueTable;
};

namespace detail {
// Only the owners make the objects of the tree, so that back pointers stay right.
class CreationKey
{
    CreationKey() = default;
    friend class sdb::dbc::Database;
    friend class sdb::dbc::Network;
    friend class sdb::dbc::Message;
};
} // namespace detail

class Signal
{
public:
    Signal(detail::CreationKey, Message& message);
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Message* message() const { return m_message; }
    // The database reached through message and network.
    Database* database() const;

    const SignalInfo& info() const { return m_info; }
    SignalInfo& info() { return m_info; }
    void setInfo(const SignalInfo& info) { m_info = info; }

    AttributeValues& attributes() { return m_attributes; }
    const AttributeValues& attributes() const { return m_attributes; }

    bool selected() const { return m_selected; }
    // Keeps the message and the network consistent: a selected signal selects both; the last
    // one deselected deselects the message and, with no other message selected, the network.
    void setSelected(bool selected);

private:
    friend class Message;
    friend class Network;
    Message* m_message;
    SignalInfo m_info;
    AttributeValues m_attributes;
    bool m_selected = true;
};

class Message
{
public:
    Message(detail::CreationKey, Network& network);
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    Network* network() const { return m_network; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name);
    // As the DBC file writes it: bit 31 marks an extended identifier for the callers.
    std::uint32_t id() const { return m_id; }
    void setId(std::uint32_t id) { m_id = id; }
    std::uint16_t dlc() const { return m_dlc; }
    void setDlc(std::uint16_t dlc) { m_dlc = dlc; }
    const std::string& comment() const { return m_comment; }
    void setComment(std::string comment) { m_comment = std::move(comment); }

    const std::string& transmitter() const { return m_transmitter; }
    // Sets the name and moves the message to the transmitted list of the node of that name,
    // made when the network has none.
    void setTransmitter(const std::string& name);

    AttributeValues& attributes() { return m_attributes; }
    const AttributeValues& attributes() const { return m_attributes; }

    // "GenMsgCycleTime" as an Int.
    void setCycleTime(std::int64_t cycleTime);
    // The first "GenMsgCycleTime" value (a Float truncated toward zero); 0 without one.
    std::int64_t cycleTime() const;
    void setCanFdBrs(bool flag);
    void setStandardCan();
    void setExtendedCan();
    void setStandardCanFd();
    void setExtendedCanFd();
    // Stores the frame format `name`, completing the "VFrameFormat" enumerators with the
    // standard ones first.
    void setFrameFormat(const std::string& name);
    bool isCanFd() const { return frameFormat(m_attributes); }

    Signal& addSignal();
    std::size_t signalCount() const { return m_signals.size(); }
    Signal& signalAt(std::size_t index) const { return *m_signals.at(index); }
    Signal* findSignal(std::string_view name) const;

    bool selected() const { return m_selected; }
    // Sets the flag (and the network's when it changed), then sets every signal's.
    void setSelected(bool selected);

private:
    friend class Network;
    friend class Node;
    friend class Signal;
    Database& database() const;

    Network* m_network;
    std::string m_name;
    std::uint32_t m_id = 0;
    std::uint16_t m_dlc = 8;
    std::string m_transmitter;
    std::string m_comment;
    std::vector<std::unique_ptr<Signal>> m_signals;
    AttributeValues m_attributes;
    bool m_selected = true;
    // The node whose transmitted list holds this message: a message is in one list at most.
    Node* m_sender = nullptr;
};

class Node
{
public:
    explicit Node(detail::CreationKey) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // The messages this node transmits.
    std::size_t messageCount() const { return m_messages.size(); }
    Message& messageAt(std::size_t index) const { return *m_messages.at(index); }

    AttributeValues& attributes() { return m_attributes; }
    const AttributeValues& attributes() const { return m_attributes; }

    bool selected() const { return m_selected; }
    // Sets the flag, then every transmitted message's and their signals' as the network does.
    void setSelected(bool selected);

private:
    friend class Message;
    friend class Network;
    std::string m_name;
    std::vector<Message*> m_messages;
    AttributeValues m_attributes;
    bool m_selected = false;
};

class Network
{
public:
    Network(detail::CreationKey, Database& database);
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    Database* database() const { return m_database; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name);

    // The node names of the "BU_:" line as read; the writer writes this list, not the nodes.
    std::vector<std::string> nodeNames;

    Message& addMessage();
    std::size_t messageCount() const { return m_messages.size(); }
    Message& messageAt(std::size_t index) const { return *m_messages.at(index); }
    // Destroys the message, after taking it out of the transmitted list of its node.
    void removeMessage(Message& message);

    // Appends a node with an empty name (to the nodes, never to nodeNames).
    Node& addNode();
    std::size_t nodeCount() const { return m_nodes.size(); }
    Node& nodeAt(std::size_t index) const { return *m_nodes.at(index); }
    Node* findNode(std::string_view name) const;
    Node& findOrCreateNode(const std::string& name);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);

private:
    friend class Database;
    friend class Message;
    friend class Node;
    friend class Signal;
    // The network's flag after a message's changed: set when that message is selected, else
    // exactly when any message is.
    void followMessage(const Message& message);
    // What setSelected does for one of its messages.
    void selectMessage(Message& message, bool selected);

    Database* m_database;
    std::string m_name;
    bool m_selected = true;
    std::vector<std::unique_ptr<Message>> m_messages;
    std::vector<std::unique_ptr<Node>> m_nodes;
};

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The comment without an object.
    const std::string& comment() const { return m_comment; }
    void setComment(std::string comment) { m_comment = std::move(comment); }

    Network& addNetwork();
    std::size_t networkCount() const { return m_networks.size(); }
    Network& networkAt(std::size_t index) const { return *m_networks.at(index); }

    // Takes the definition and appends it, whether or not one of that name exists.
    AttributeDef* addAttributeDef(std::unique_ptr<AttributeDef> definition);
    std::size_t attributeDefCount() const { return m_attributeDefs.size(); }
    AttributeDef& attributeDefAt(std::size_t index) const { return *m_attributeDefs.at(index); }
    // The first definition of that exact name, whatever its object kind; none when there is none.
    AttributeDef* findAttributeDef(const char* name) const;
    AttributeDef* findAttributeDef(const std::string& name) const;
    // The first definition of that name, whatever its kinds; else a new one of these kinds.
    AttributeDef* findOrCreateAttributeDef(ObjectType objectType, const std::string& name, AttributeType valueType);

    // The values given without an object.
    AttributeValues& attributes() { return m_attributes; }
    const AttributeValues& attributes() const { return m_attributes; }

    // Stores a value of the message attribute `name`, its definition made when missing.
    void setMessageAttribute(AttributeValues& values, const std::string& name, const AttributeValue& value);
    // Stores a value: an existing entry of the definition is replaced as it is; otherwise an
    // Enum definition turns a String (by name) or an Int (by index) into its Enum value, and
    // the type must then match. Throws std::logic_error and changes nothing when it refuses.
    static void attributeValue(AttributeValues& values, const AttributeDef& definition, const AttributeValue& value);
    static void setAttributeString(AttributeValues& values, const AttributeDef& definition, const std::string& text);
    // "CANFD_BRS" (enumerators "0" and "1", default "1"): "0" for a true flag, "1" for false.
    void setCanFdBrs(AttributeValues& values, bool flag);

    // Every network's flag and every message's (with their signals); node flags stay.
    void setAllSelected(bool selected);

    // Renders the database into a new, empty text (sdb_dbcwriter.h).
    void createForExport(ExportText& exportText) const;
    // Writes the text; true when the stream has not failed.
    bool write(const ExportText& exportText, std::ostream& stream) const;

private:
    std::string m_comment;
    std::vector<std::unique_ptr<Network>> m_networks;
    std::vector<std::unique_ptr<AttributeDef>> m_attributeDefs;
    AttributeValues m_attributes;
};

} // namespace sdb::dbc
