#include "sdb_database.h"

#include "sdb_dbcsyntax.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace sdb::dbc {

// ---- values ----

AttributeValue AttributeValue::fromInt(std::int64_t value)
{
    return AttributeValue{AttributeType::Int, {}, value};
}

AttributeValue AttributeValue::fromFloat(double value)
{
    return AttributeValue{AttributeType::Float, {}, std::bit_cast<std::int64_t>(value)};
}

AttributeValue AttributeValue::fromString(std::string text)
{
    return AttributeValue{AttributeType::String, std::move(text), 0};
}

AttributeValue AttributeValue::fromEnum(std::string name, std::int64_t index)
{
    return AttributeValue{AttributeType::Enum, std::move(name), index};
}

double AttributeValue::real() const
{
    return std::bit_cast<double>(number);
}

std::int64_t AttributeValue::truncated() const
{
    if (type != AttributeType::Float)
        return number;
    const double value = real();
    // 2^63: the first double beyond the 64-bit range.
    constexpr double Limit = 9223372036854775808.0;
    if (!(value >= -Limit && value < Limit))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// ---- definitions ----

AttributeDef::AttributeDef(ObjectType objectType, std::string name, AttributeType valueType)
    : name(std::move(name)), objectType(objectType)
{
    defaultValue.type = valueType;
}

bool AttributeDef::hasEnumValue(std::string_view text) const
{
    return std::find(enumValues.begin(), enumValues.end(), text) != enumValues.end();
}

void AttributeDef::addEnumValue(const std::string& text)
{
    if (!hasEnumValue(text))
        enumValues.push_back(text);
}

void AttributeDef::setEnumValueAt(const std::string& text, std::size_t index)
{
    if (index < enumValues.size())
        enumValues[index] = text;
    else
        addEnumValue(text);
}

void AttributeDef::setEnumValues(std::vector<std::string> values)
{
    enumValues = std::move(values);
}

AttributeValue AttributeDef::parseValue(std::string_view text) const
{
    switch (type()) {
    case AttributeType::Float: {
        const std::size_t start = skipSpace(text, 0);
        return AttributeValue::fromFloat(decimalToDouble(text.substr(start, floatRunEnd(text, start) - start)));
    }
    case AttributeType::Int:
        return AttributeValue::fromInt(scanInteger(text, skipSpace(text, 0)).value);
    case AttributeType::Enum: {
        const IntegerScan scan = scanInteger(text, skipSpace(text, 0));
        // Compared as unsigned, so a negative number is never an index.
        if (scan.found && static_cast<std::uint64_t>(scan.value) < enumValues.size())
            return AttributeValue::fromEnum(enumValues[static_cast<std::size_t>(scan.value)], scan.value);
        return AttributeValue::fromString(std::string(text));
    }
    case AttributeType::String:
        break;
    }
    return AttributeValue::fromString(std::string(text));
}

const AttributeEntry* AttributeValues::find(const AttributeDef& definition) const
{
    for (const AttributeEntry& entry : m_entries) {
        if (entry.definition == &definition)
            return &entry;
    }
    return nullptr;
}

const AttributeEntry* AttributeValues::findNamed(std::string_view name) const
{
    for (const AttributeEntry& entry : m_entries) {
        if (entry.definition->name == name)
            return &entry;
    }
    return nullptr;
}

bool frameFormat(const AttributeValues& values)
{
    const AttributeEntry* entry = values.findNamed(AttributeNames.frameFormat);
    if (!entry)
        return false;
    const std::string& text = entry->value.text;
    if (text == StandardFrameFormats[StandardCanFdIndex] || text == StandardFrameFormats[ExtendedCanFdIndex])
        return true;
    return entry->value.truncated() == static_cast<std::int64_t>(ExtendedCanFdIndex);
}

// ---- signals ----

Signal::Signal(detail::CreationKey, Message& message) : m_message(&message) {}

Database* Signal::database() const
{
    if (!m_message)
        return nullptr;
    return m_message->network()->database();
}

void Signal::setSelected(bool selected)
{
    m_selected = selected;
    if (!m_message)
        return;
    Message& message = *m_message;
    if (selected) {
        if (!message.m_selected) {
            message.m_selected = true;
            message.m_network->m_selected = true;
        }
        return;
    }
    const bool anySelected = std::any_of(message.m_signals.begin(), message.m_signals.end(),
                                         [](const auto& signal) { return signal->m_selected; });
    if (anySelected != message.m_selected) {
        message.m_selected = anySelected;
        message.m_network->followMessage(message);
    }
}

// ---- messages ----

Message::Message(detail::CreationKey, Network& network) : m_network(&network) {}

Database& Message::database() const
{
    return *m_network->database();
}

void Message::setName(const std::string& name)
{
    if (m_name != name)
        m_name = name;
}

void Message::setTransmitter(const std::string& name)
{
    m_transmitter = name;
    Node& node = m_network->findOrCreateNode(name);
    if (m_sender == &node)
        return;
    if (m_sender)
        std::erase(m_sender->m_messages, this);
    node.m_messages.push_back(this);
    m_sender = &node;
}

void Message::setCycleTime(std::int64_t cycleTime)
{
    database().setMessageAttribute(m_attributes, AttributeNames.cycleTime, AttributeValue::fromInt(cycleTime));
}

std::int64_t Message::cycleTime() const
{
    const AttributeEntry* entry = m_attributes.findNamed(AttributeNames.cycleTime);
    return entry ? entry->value.truncated() : 0;
}

void Message::setCanFdBrs(bool flag)
{
    database().setCanFdBrs(m_attributes, flag);
}

void Message::setStandardCan()
{
    setFrameFormat(StandardFrameFormats[0]);
}

void Message::setExtendedCan()
{
    setFrameFormat(StandardFrameFormats[1]);
}

void Message::setStandardCanFd()
{
    setFrameFormat(StandardFrameFormats[StandardCanFdIndex]);
}

void Message::setExtendedCanFd()
{
    setFrameFormat(StandardFrameFormats[ExtendedCanFdIndex]);
}

void Message::setFrameFormat(const std::string& name)
{
    AttributeDef& definition =
        *database().findOrCreateAttributeDef(ObjectType::Message, AttributeNames.frameFormat, AttributeType::Enum);
    if (!definition.hasEnumValue(name)) {
        std::vector<std::string>& values = definition.enumValues;
        if (values.empty()) {
            values.assign(StandardFrameFormats.begin(), StandardFrameFormats.end());
        } else {
            // Merge the standard list in place: a standard name takes a free ("reserved" or
            // empty) position of its own index, else it goes to the end.
            std::vector<std::string> setAside;
            for (std::size_t i = 0; i < StandardFrameFormats.size(); ++i) {
                const std::string standard = StandardFrameFormats[i];
                const bool reserved = standard == ReservedFrameFormat;
                if (!reserved && definition.hasEnumValue(standard))
                    continue;
                if (i >= values.size()) {
                    values.push_back(standard);
                } else if (!reserved) {
                    if (values[i] == ReservedFrameFormat || values[i].empty())
                        values[i] = standard;
                    else
                        setAside.push_back(standard);
                }
            }
            for (const std::string& standard : setAside)
                definition.addEnumValue(standard);
        }
        definition.addEnumValue(name);
    }
    Database::attributeValue(m_attributes, definition, AttributeValue::fromString(name));
}

Signal& Message::addSignal()
{
    m_signals.push_back(std::make_unique<Signal>(detail::CreationKey{}, *this));
    return *m_signals.back();
}

Signal* Message::findSignal(std::string_view name) const
{
    for (const auto& signal : m_signals) {
        if (signal->m_info.name == name)
            return signal.get();
    }
    return nullptr;
}

void Message::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        m_network->followMessage(*this);
    }
    for (const auto& signal : m_signals)
        signal->setSelected(selected);
}

// ---- nodes ----

void Node::setSelected(bool selected)
{
    m_selected = selected;
    for (Message* message : m_messages)
        message->m_network->selectMessage(*message, selected);
}

// ---- networks ----

Network::Network(detail::CreationKey, Database& database) : m_database(&database) {}

void Network::setName(const std::string& name)
{
    if (m_name != name)
        m_name = name;
}

Message& Network::addMessage()
{
    m_messages.push_back(std::make_unique<Message>(detail::CreationKey{}, *this));
    return *m_messages.back();
}

void Network::removeMessage(Message& message)
{
    if (message.m_sender)
        std::erase(message.m_sender->m_messages, &message);
    std::erase_if(m_messages, [&](const auto& owned) { return owned.get() == &message; });
}

Node& Network::addNode()
{
    m_nodes.push_back(std::make_unique<Node>(detail::CreationKey{}));
    return *m_nodes.back();
}

Node* Network::findNode(std::string_view name) const
{
    for (const auto& node : m_nodes) {
        if (node->m_name == name)
            return node.get();
    }
    return nullptr;
}

Node& Network::findOrCreateNode(const std::string& name)
{
    if (Node* node = findNode(name))
        return *node;
    Node& node = addNode();
    node.setName(name);
    return node;
}

void Network::followMessage(const Message& message)
{
    m_selected = message.m_selected || std::any_of(m_messages.begin(), m_messages.end(),
                                                   [](const auto& other) { return other->m_selected; });
}

void Network::selectMessage(Message& message, bool selected)
{
    if (message.m_selected != selected) {
        message.m_selected = selected;
        followMessage(message);
    }
    for (const auto& signal : message.m_signals)
        signal->setSelected(selected);
}

void Network::setSelected(bool selected)
{
    m_selected = selected;
    for (const auto& message : m_messages) {
        if (message->m_selected != selected) {
            message->m_selected = selected;
            followMessage(*message);
        }
    }
    for (const auto& message : m_messages) {
        for (const auto& signal : message->m_signals)
            signal->setSelected(selected);
    }
}

// ---- the database ----

Database::Database() = default;
Database::~Database() = default;

Network& Database::addNetwork()
{
    m_networks.push_back(std::make_unique<Network>(detail::CreationKey{}, *this));
    return *m_networks.back();
}

AttributeDef* Database::addAttributeDef(std::unique_ptr<AttributeDef> definition)
{
    m_attributeDefs.push_back(std::move(definition));
    return m_attributeDefs.back().get();
}

AttributeDef* Database::findAttributeDef(const char* name) const
{
    const std::string_view wanted(name);
    for (const auto& definition : m_attributeDefs) {
        if (definition->name == wanted)
            return definition.get();
    }
    return nullptr;
}

AttributeDef* Database::findAttributeDef(const std::string& name) const
{
    for (const auto& definition : m_attributeDefs) {
        if (definition->name == name)
            return definition.get();
    }
    return nullptr;
}

AttributeDef* Database::findOrCreateAttributeDef(ObjectType objectType, const std::string& name, AttributeType valueType)
{
    if (AttributeDef* definition = findAttributeDef(name))
        return definition;
    return addAttributeDef(std::make_unique<AttributeDef>(objectType, name, valueType));
}

void Database::setMessageAttribute(AttributeValues& values, const std::string& name, const AttributeValue& value)
{
    attributeValue(values, *findOrCreateAttributeDef(ObjectType::Message, name, value.type), value);
}

void Database::attributeValue(AttributeValues& values, const AttributeDef& definition, const AttributeValue& value)
{
    for (AttributeEntry& entry : values.m_entries) {
        if (entry.definition == &definition) {
            entry.value = value;
            return;
        }
    }
    AttributeValue stored = value;
    if (definition.type() == AttributeType::Enum) {
        const std::vector<std::string>& names = definition.enumValues;
        switch (value.type) {
        case AttributeType::String: {
            if (names.empty())
                throw std::logic_error("AttributeDef has no enum values defined");
            const auto found = std::find(names.begin(), names.end(), value.text);
            if (found == names.end())
                throw std::logic_error("AttributeValue string not found in enum values");
            stored = AttributeValue::fromEnum(value.text, found - names.begin());
            break;
        }
        case AttributeType::Int:
            if (static_cast<std::uint64_t>(value.number) >= names.size())
                throw std::logic_error("AttributeValue int out of range for enum values");
            stored = AttributeValue::fromEnum(names[static_cast<std::size_t>(value.number)], value.number);
            break;
        case AttributeType::Enum:
            break;
        case AttributeType::Float:
            throw std::logic_error("AttributeValue must be of type Enum or String for AttributeDef with enum values");
        }
    }
    if (stored.type != definition.type())
        throw std::logic_error("AttributeValue type does not match AttributeDef type");
    values.m_entries.push_back(AttributeEntry{&definition, std::move(stored)});
}

void Database::setAttributeString(AttributeValues& values, const AttributeDef& definition, const std::string& text)
{
    attributeValue(values, definition, AttributeValue::fromString(text));
}

void Database::setCanFdBrs(AttributeValues& values, bool flag)
{
    AttributeDef& definition = *findOrCreateAttributeDef(ObjectType::Message, AttributeNames.canFdBrs, AttributeType::Enum);
    if (definition.enumValues.empty())
        definition.enumValues = {"0", "1"};
    definition.defaultValue = AttributeValue::fromEnum("1", 1);
    // The enumerator "0" stands for a switched bit rate.
    attributeValue(values, definition, AttributeValue::fromInt(flag ? 0 : 1));
}

void Database::setAllSelected(bool selected)
{
    for (const auto& network : m_networks) {
        network->m_selected = selected;
        for (const auto& message : network->m_messages)
            message->setSelected(selected);
    }
}

} // namespace sdb::dbc
