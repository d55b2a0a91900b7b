#include "sdb_dbcreader.h"

#include "sdb_dbcsyntax.h"
#include "sdb_narrowcast.h"
#include "sdb_textencoding.h"

#include <unordered_map>

namespace sdb::dbc {
namespace {

// Where a quoted text's content ends: the next double quote not marked by a backslash. A
// backslash marks the character after it, and a backslash after a backslash keeps the mark,
// so a double quote after any run of backslashes belongs to the content.
struct QuotedScan
{
    std::size_t end = 0;     // the closing quote, or the end of the text
    bool closed = false;
    bool escapedQuote = false;
};

QuotedScan scanQuoted(std::string_view text, std::size_t start)
{
    QuotedScan scan;
    bool marked = false;
    std::size_t pos = start;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\\') {
            marked = true;
            continue;
        }
        if (c == '"') {
            if (!marked) {
                scan.closed = true;
                break;
            }
            scan.escapedQuote = true;
        }
        marked = false;
    }
    scan.end = pos;
    return scan;
}

// The content as the reader keeps it: unchanged, backslashes included, unless it holds an
// escaped double quote; then every escape is resolved (a backslash while one is pending adds a
// backslash and stays pending; \" \t \r \n give their characters, any other gives nothing).
std::string quotedContent(std::string_view content, bool escapedQuote)
{
    if (!escapedQuote)
        return std::string(content);
    std::string out;
    out.reserve(content.size());
    bool pending = false;
    for (const char c : content) {
        if (!pending) {
            if (c == '\\')
                pending = true;
            else
                out.push_back(c);
            continue;
        }
        switch (c) {
        case '\\': out.push_back('\\'); continue;
        case '"': out.push_back('"'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        default: break;
        }
        pending = false;
    }
    return out;
}

// A position in one line (or comment statement) and the tokens read from it.
class Cursor
{
public:
    explicit Cursor(std::string_view text, std::size_t pos = 0) : m_text(text), m_pos(pos) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool at(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }
    void skipSpace() { m_pos = skipSpace(m_text, m_pos); }
    void advance(std::size_t count) { m_pos = std::min(m_text.size(), m_pos + count); }

    bool next(char c)
    {
        if (!at(c))
            return false;
        ++m_pos;
        return true;
    }

    // "BA_", "BO_" and "SG_": followed by white space, or by a ":" that is consumed.
    bool keywordThenSpaceOrColon(std::string_view keyword)
    {
        if (!startsWith(keyword))
            return false;
        const std::size_t after = m_pos + keyword.size();
        if (after < m_text.size() && isSpace(m_text[after])) {
            m_pos = after;
            return true;
        }
        if (after < m_text.size() && m_text[after] == ':') {
            m_pos = after + 1;
            return true;
        }
        return false;
    }

    bool keywordThenSpace(std::string_view keyword)
    {
        if (!startsWith(keyword))
            return false;
        const std::size_t after = m_pos + keyword.size();
        if (after >= m_text.size() || !isSpace(m_text[after]))
            return false;
        m_pos = after;
        return true;
    }

    // The longest run of word characters; may be empty.
    std::string_view word()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && isWordCharacter(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Decimal digits after white space, modulo 2^32.
    bool unsignedNumber(std::uint32_t& value)
    {
        skipSpace();
        if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
            return false;
        std::uint32_t accumulated = 0;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            accumulated = accumulated * 10u + static_cast<std::uint32_t>(m_text[m_pos++] - '0');
        value = accumulated;
        return true;
    }

    // An optional sign and decimal digits after white space, in 64 bits.
    bool integer(std::int64_t& value)
    {
        skipSpace();
        const IntegerScan scan = scanInteger(m_text, m_pos);
        if (!scan.found)
            return false;
        value = scan.value;
        m_pos = scan.end;
        return true;
    }

    // The run of number characters after white space, whatever part of it converts.
    bool floating(double& value)
    {
        skipSpace();
        const std::size_t end = floatRunEnd(m_text, m_pos);
        if (end == m_pos)
            return false;
        value = decimalToDouble(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return true;
    }

    // An unsigned number that must fit 16 bits (narrow_cast_error otherwise).
    bool number16(std::uint16_t& value)
    {
        std::uint32_t wide = 0;
        if (!unsignedNumber(wide))
            return false;
        value = narrow_cast<std::uint16_t>(wide);
        return true;
    }

    // A quoted text after white space: true with the closing quote; without one false, with
    // the content read up to the end kept in `content`.
    bool quoted(std::string& content)
    {
        skipSpace();
        if (!next('"'))
            return false;
        const QuotedScan scan = scanQuoted(m_text, m_pos);
        content = quotedContent(m_text.substr(m_pos, scan.end - m_pos), scan.escapedQuote);
        m_pos = scan.closed ? scan.end + 1 : scan.end;
        return scan.closed;
    }

    // Words joined by ",": a list ends at anything else, and at an empty word.
    std::vector<std::string> wordList()
    {
        std::vector<std::string> words;
        for (;;) {
            const std::string_view item = word();
            if (item.empty())
                break;
            words.emplace_back(item);
            skipSpace();
            if (!next(','))
                break;
            skipSpace();
        }
        return words;
    }

    // The characters up to the next white space or ";".
    std::string_view bareValue()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isSpace(m_text[m_pos]) && m_text[m_pos] != ';')
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    static std::size_t skipSpace(std::string_view text, std::size_t pos) { return dbc::skipSpace(text, pos); }

    std::string_view m_text;
    std::size_t m_pos;
};

// The first message of each identifier in a network.
class FirstMessages
{
public:
    explicit FirstMessages(const Network& network)
    {
        m_first.reserve(network.messageCount());
        for (std::size_t i = 0; i < network.messageCount(); ++i) {
            Message& message = network.messageAt(i);
            m_first.try_emplace(message.id(), &message);
        }
    }

    Message* find(std::uint32_t id) const
    {
        const auto found = m_first.find(id);
        return found == m_first.end() ? nullptr : found->second;
    }

    // As compared with a record's signed identifier: none for a negative one.
    Message* find(std::int64_t id) const { return id < 0 ? nullptr : find(static_cast<std::uint32_t>(id)); }

private:
    std::unordered_map<std::uint32_t, Message*> m_first;
};

// The record kind that stands for a definition's object type.
Parser::RecordKind kindOf(ObjectType objectType)
{
    switch (objectType) {
    case ObjectType::Signal: return Parser::RecordKind::Signal;
    case ObjectType::Message: return Parser::RecordKind::Message;
    case ObjectType::Node: return Parser::RecordKind::Node;
    case ObjectType::Network: break;
    }
    return Parser::RecordKind::Network;
}

Signal* firstSignalNamed(const Network& network, std::string_view name)
{
    for (std::size_t i = 0; i < network.messageCount(); ++i) {
        if (Signal* signal = network.messageAt(i).findSignal(name))
            return signal;
    }
    return nullptr;
}

} // namespace

// ---- streams over memory ----

membuf::membuf(const char* data, std::size_t size)
{
    // The get area is only read: nothing is put back into it.
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

imemstream::imemstream(const char* data, std::size_t size) : membuf(data, size), std::istream(static_cast<membuf*>(this)) {}

// ---- the parser ----

Parser::Parser(Database& database, std::istream& stream, std::string sourceName, Encodings encodings, ReadReport* report)
    : m_database(database), m_stream(stream), m_sourceName(std::move(sourceName)), m_encodings(encodings), m_report(report)
{
}

bool Parser::nextLine()
{
    if (!std::getline(m_stream, m_raw))
        return false;
    if (m_encodings.source == Encoding::Latin1 && m_encodings.target == Encoding::Utf8)
        latin1ToUtf8(m_raw, m_line);
    else if (m_encodings.source == Encoding::Utf8 && m_encodings.target == Encoding::Latin1)
        utf8ToLatin1(m_raw, m_line);
    else
        m_line.swap(m_raw);
    return true;
}

Network& Parser::network()
{
    if (!m_network)
        m_network = &m_database.addNetwork();
    return *m_network;
}

void Parser::unmatched()
{
    if (m_report)
        ++m_report->unmatchedRecords;
}

bool Parser::parse()
{
    if (!m_stream)
        return false;
    while (nextLine()) {
        // Only a comment can take more than one line; one still open at the end fails the read.
        if (Cursor(m_line).keywordThenSpace(Keywords.comment)) {
            if (!readComment())
                return false;
            continue;
        }
        readLine();
    }
    applyRecords();
    return true;
}

void Parser::readLine()
{
    const std::string_view line = m_line;
    if (line.starts_with(Keywords.nodeList)) {
        readNodeList(line);
        return;
    }
    if (line.starts_with(Keywords.bitTiming))
        return;
    if (readMessage(line) || readSignal(line) || readValueType(line) || readValueDescriptions(line) ||
        readAttributeValue(line) || readAttributeDefault(line))
        return;
    readAttributeDefinition(line);
}

bool Parser::readComment()
{
    // The statement runs to the first ";" outside quotes; inside them a backslash hides the
    // character after it from this scan. Lines are joined with "\n" until it is found.
    std::string statement = m_line;
    std::size_t pos = 0;
    bool inQuotes = false;
    bool hidden = false;
    std::size_t end = std::string::npos;
    for (;;) {
        for (; pos < statement.size(); ++pos) {
            const char c = statement[pos];
            if (hidden) {
                hidden = false;
            } else if (inQuotes && c == '\\') {
                hidden = true;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ';' && !inQuotes) {
                end = pos;
                break;
            }
        }
        if (end != std::string::npos)
            break;
        if (!nextLine())
            return false;
        statement.push_back('\n');
        statement += m_line;
    }
    statement.resize(end + 1);

    Cursor cursor(statement);
    cursor.keywordThenSpace(Keywords.comment);
    cursor.skipSpace();
    const std::string_view object = cursor.word();
    CommentRecord record;
    bool complete = true;
    if (object.empty()) {
        record.kind = RecordKind::Network;
    } else if (object == Keywords.signal) {
        record.kind = RecordKind::Signal;
        complete = cursor.integer(record.messageId);
        if (complete) {
            cursor.skipSpace();
            record.objectName = cursor.word();
        }
    } else if (object == Keywords.message) {
        record.kind = RecordKind::Message;
        complete = cursor.integer(record.messageId);
    } else if (object == Keywords.node) {
        record.kind = RecordKind::Node;
        cursor.skipSpace();
        record.objectName = cursor.word();
    }
    if (complete)
        cursor.quoted(record.text);
    m_comments.push_back(std::move(record));
    return true;
}

void Parser::readNodeList(std::string_view line)
{
    Cursor cursor(line, Keywords.nodeList.size());
    cursor.skipSpace();
    m_nodeNames = cursor.wordList();
    network().nodeNames = m_nodeNames;
}

bool Parser::readMessage(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpaceOrColon(Keywords.message))
        return false;
    std::uint32_t id = 0;
    cursor.unsignedNumber(id);
    cursor.skipSpace();
    const std::string name(cursor.word());
    // The colon counts only directly after the name.
    cursor.next(':');
    std::uint16_t dlc = 0;
    cursor.number16(dlc);
    cursor.skipSpace();
    const std::string transmitter(cursor.word());

    // Everything is read before the message is made: a DLC that does not fit leaves nothing.
    Message& message = network().addMessage();
    message.setName(name);
    message.setId(id);
    message.setDlc(dlc);
    m_message = &message;
    // The node is found or made for every message, an empty name and "Vector__XXX" included.
    message.setTransmitter(transmitter);
    return true;
}

bool Parser::readSignal(std::string_view line)
{
    Cursor cursor(line);
    cursor.skipSpace();
    if (!cursor.keywordThenSpaceOrColon(Keywords.signal))
        return false;
    if (!m_message) {
        // No message yet to take the signal.
        if (m_report)
            ++m_report->ignoredSignalLines;
        return true;
    }
    m_signal = SignalInfo{};
    SignalInfo& info = m_signal;
    cursor.skipSpace();
    info.name = cursor.word();
    cursor.skipSpace();
    if (cursor.next('M')) {
        info.isMultiplexer = true;
        cursor.skipSpace();
    } else if (cursor.next('m')) {
        info.isMultiplexed = true;
        std::uint32_t value = 0;
        if (cursor.unsignedNumber(value)) {
            info.multiplexValue = value;
            // Extended multiplexing: a multiplexed signal that is a multiplexer itself ("m3M").
            if (cursor.next('M'))
                info.isMultiplexer = true;
        }
        cursor.skipSpace();
    }
    cursor.next(':');
    cursor.skipSpace();
    cursor.number16(info.startBit);
    if (cursor.next('|'))
        cursor.number16(info.length);
    cursor.skipSpace();
    if (cursor.next('@')) {
        cursor.skipSpace();
        std::uint32_t order = 0;
        cursor.unsignedNumber(order);
        info.bigEndian = order == 0;
        // The character after the number is taken whatever it is.
        info.isSigned = cursor.at('-');
        cursor.advance(1);
    }
    cursor.skipSpace();
    if (cursor.next('(')) {
        cursor.floating(info.factor);
        cursor.skipSpace();
        cursor.next(',');
        cursor.floating(info.offset);
        cursor.skipSpace();
        cursor.next(')');
        cursor.skipSpace();
    }
    if (cursor.next('[')) {
        cursor.floating(info.minimum);
        cursor.skipSpace();
        cursor.next('|');
        cursor.floating(info.maximum);
        cursor.skipSpace();
        cursor.next(']');
        cursor.skipSpace();
    }
    cursor.quoted(info.unit);
    cursor.skipSpace();
    info.receivers = cursor.wordList();
    m_message->addSignal().setInfo(info);
    return true;
}

bool Parser::readValueType(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpace(Keywords.signalValueType))
        return false;
    ValueTypeRecord record;
    cursor.unsignedNumber(record.messageId);
    cursor.skipSpace();
    record.signalName = cursor.word();
    cursor.skipSpace();
    if (!cursor.next(':'))
        return false;
    std::uint32_t type = 0;
    if (cursor.unsignedNumber(type) && (type == 1 || type == 2))
        record.valueType = static_cast<std::uint8_t>(type);
    cursor.next(';');
    m_valueTypes.push_back(std::move(record));
    return true;
}

bool Parser::readValueDescriptions(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpace(Keywords.valueDescriptions))
        return false;
    ValueDescriptionRecord record;
    cursor.unsignedNumber(record.messageId);
    cursor.skipSpace();
    record.signalName = cursor.word();
    for (;;) {
        // A value without digits ends the list, a signed one too.
        std::uint32_t value = 0;
        if (!cursor.unsignedNumber(value))
            break;
        cursor.skipSpace();
        std::string text;
        if (!cursor.at('"') || !cursor.quoted(text))
            break;
        record.pairs.emplace_back(static_cast<std::int32_t>(value), std::move(text));
        if (cursor.next(';'))
            break;
    }
    m_valueDescriptions.push_back(std::move(record));
    return true;
}

bool Parser::readAttributeValue(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpaceOrColon(Keywords.attributeValue))
        return false;
    AttributeValueRecord record;
    cursor.quoted(record.attributeName);
    cursor.skipSpace();
    if (cursor.keywordThenSpaceOrColon(Keywords.message)) {
        record.kind = RecordKind::Message;
        if (!cursor.integer(record.messageId))
            return false;
    } else if (cursor.keywordThenSpaceOrColon(Keywords.signal)) {
        record.kind = RecordKind::Signal;
        if (!cursor.integer(record.messageId)) {
            cursor.skipSpace();
            cursor.word();
        }
        cursor.skipSpace();
        record.signalName = cursor.word();
    } else if (cursor.startsWith(Keywords.node)) {
        record.kind = RecordKind::Node;
        cursor.advance(Keywords.node.size());
        cursor.skipSpace();
        record.nodeName = cursor.word();
        if (record.nodeName.empty())
            return false;
    }
    cursor.skipSpace();
    if (cursor.at('"'))
        cursor.quoted(record.valueText);
    else
        record.valueText = cursor.bareValue();
    // The ";" must follow the value directly.
    if (!cursor.next(';'))
        return false;
    if (record.attributeName == AttributeNames.databaseName)
        m_databaseName = record.valueText;
    m_attributeValues.push_back(std::move(record));
    return true;
}

bool Parser::readAttributeDefault(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpace(Keywords.attributeDefault))
        return false;
    std::string name;
    if (!cursor.quoted(name))
        return false;
    AttributeDef* definition = m_database.findAttributeDef(name);
    if (!definition)
        return false;
    switch (definition->type()) {
    case AttributeType::String: {
        std::string text;
        if (!cursor.quoted(text))
            return false;
        definition->defaultValue = AttributeValue::fromString(std::move(text));
        return true;
    }
    case AttributeType::Int: {
        std::int64_t value = 0;
        if (!cursor.integer(value))
            return false;
        definition->defaultValue = AttributeValue::fromInt(value);
        return true;
    }
    case AttributeType::Float: {
        double value = 0.0;
        if (!cursor.floating(value))
            return false;
        definition->defaultValue = AttributeValue::fromFloat(value);
        return true;
    }
    case AttributeType::Enum: {
        // An enumerator's name without quotes; the default, and so the definition, becomes a
        // String. A quoted default is not taken.
        cursor.skipSpace();
        const std::string_view enumerator = cursor.word();
        if (enumerator.empty())
            return false;
        definition->defaultValue = AttributeValue::fromString(std::string(enumerator));
        return true;
    }
    }
    return false;
}

bool Parser::readAttributeDefinition(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.keywordThenSpace(Keywords.attributeDefinition))
        return false;
    cursor.skipSpace();
    struct ObjectKeyword
    {
        std::string_view keyword;
        ObjectType objectType;
    };
    constexpr ObjectKeyword Objects[] = {
        {Keywords.message, ObjectType::Message},
        {Keywords.signal, ObjectType::Signal},
        {Keywords.node, ObjectType::Node},
    };
    // Matched as a prefix; none is a network attribute.
    ObjectType objectType = ObjectType::Network;
    for (const ObjectKeyword& object : Objects) {
        if (cursor.startsWith(object.keyword)) {
            objectType = object.objectType;
            cursor.advance(object.keyword.size());
            cursor.skipSpace();
            break;
        }
    }
    std::string name;
    if (!cursor.quoted(name))
        return false;
    cursor.skipSpace();
    const std::string_view type = cursor.word();
    std::unique_ptr<AttributeDef> definition;
    if (type == Keywords.typeInt) {
        std::int64_t minimum = 0;
        std::int64_t maximum = 0;
        if (!cursor.integer(minimum) || !cursor.integer(maximum))
            return false;
        definition = std::make_unique<AttributeDef>(objectType, std::move(name), AttributeType::Int);
        definition->range = AttributeRange{RangeKind::Integer, minimum, maximum, 0.0, 0.0};
    } else if (type == Keywords.typeFloat) {
        double minimum = 0.0;
        double maximum = 0.0;
        if (!cursor.floating(minimum) || !cursor.floating(maximum))
            return false;
        definition = std::make_unique<AttributeDef>(objectType, std::move(name), AttributeType::Float);
        definition->range = AttributeRange{RangeKind::Float, 0, 0, minimum, maximum};
    } else if (type == Keywords.typeString) {
        definition = std::make_unique<AttributeDef>(objectType, std::move(name), AttributeType::String);
    } else if (type == Keywords.typeEnum) {
        definition = std::make_unique<AttributeDef>(objectType, std::move(name), AttributeType::Enum);
        // Quoted names, each "," directly after a closing quote.
        std::string enumerator;
        while (cursor.quoted(enumerator)) {
            definition->enumValues.push_back(std::move(enumerator));
            enumerator.clear();
            if (!cursor.next(','))
                break;
        }
    } else {
        return false;
    }
    m_database.addAttributeDef(std::move(definition));
    return true;
}

void Parser::applyRecords()
{
    if (m_network && m_databaseName != m_network->name())
        m_network->setName(m_databaseName);

    // Value types look in every network of the database, the others in the one read.
    for (const ValueTypeRecord& record : m_valueTypes) {
        bool applied = false;
        for (std::size_t n = 0; n < m_database.networkCount(); ++n) {
            Network& network = m_database.networkAt(n);
            Message* message = nullptr;
            for (std::size_t i = 0; i < network.messageCount() && !message; ++i) {
                if (network.messageAt(i).id() == record.messageId)
                    message = &network.messageAt(i);
            }
            if (Signal* signal = message ? message->findSignal(record.signalName) : nullptr) {
                signal->info().valueType = record.valueType;
                applied = true;
            }
        }
        if (!applied)
            unmatched();
    }

    if (!m_network) {
        for (const CommentRecord& record : m_comments) {
            if (record.kind != RecordKind::Node)
                unmatched();
        }
        for (std::size_t i = 0; i < m_valueDescriptions.size() + m_attributeValues.size(); ++i)
            unmatched();
        return;
    }
    Network& network = *m_network;
    const FirstMessages first(network);

    for (ValueDescriptionRecord& record : m_valueDescriptions) {
        Message* message = first.find(record.messageId);
        if (Signal* signal = message ? message->findSignal(record.signalName) : nullptr)
            signal->info().valueDescriptions = std::move(record.pairs);
        else
            unmatched();
    }

    for (const AttributeValueRecord& record : m_attributeValues) {
        const AttributeDef* definition = m_database.findAttributeDef(record.attributeName);
        if (!definition) {
            unmatched();
            continue;
        }
        const AttributeValue value = definition->parseValue(record.valueText);
        const RecordKind kind = record.kind != RecordKind::None ? record.kind : kindOf(definition->objectType);
        Message* message = first.find(record.messageId);
        AttributeValues* target = nullptr;
        switch (kind) {
        case RecordKind::Message:
            target = message ? &message->attributes() : nullptr;
            break;
        case RecordKind::Node:
            if (Node* node = network.findNode(record.nodeName))
                target = &node->attributes();
            break;
        case RecordKind::Signal: {
            Signal* signal = message ? message->findSignal(record.signalName) : firstSignalNamed(network, record.signalName);
            target = signal ? &signal->attributes() : nullptr;
            break;
        }
        case RecordKind::None:
        case RecordKind::Network:
            target = &m_database.attributes();
            break;
        }
        if (!target) {
            unmatched();
            continue;
        }
        Database::attributeValue(*target, *definition, value);
    }

    for (CommentRecord& record : m_comments) {
        switch (record.kind) {
        case RecordKind::Network:
            m_database.setComment(std::move(record.text));
            continue;
        case RecordKind::Node:
            continue;
        case RecordKind::None:
            unmatched();
            continue;
        case RecordKind::Message:
        case RecordKind::Signal:
            break;
        }
        Message* message = first.find(record.messageId);
        if (!message) {
            unmatched();
        } else if (record.kind == RecordKind::Message) {
            message->setComment(std::move(record.text));
        } else if (Signal* signal = message->findSignal(record.objectName)) {
            signal->info().comment = std::move(record.text);
        } else {
            unmatched();
        }
    }
}

// ---- entry points ----

bool readStream(Database& database, std::istream& stream, const std::string& sourceName, Encodings encodings,
                ReadReport* report)
{
    Parser parser(database, stream, sourceName, encodings, report);
    return parser.parse();
}

bool readDatabase(Database& database, const char* data, std::size_t size, const std::string& sourceName,
                  Encodings encodings, ReadReport* report)
{
    imemstream stream(data, size);
    return readStream(database, stream, sourceName, encodings, report);
}

} // namespace sdb::dbc
