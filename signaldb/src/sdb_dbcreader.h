// The DBC reader: fills a Database from DBC text, from a stream (a file the import opened) or
// from bytes in memory (DBC text a setup document stores). It reads line by line, builds the
// network, messages, nodes and signals as it goes, keeps comments, value descriptions, signal
// value types and attribute values aside and applies them after the last line. Whatever it does
// not recognise it passes over without a word.
//
// Hand-written on purpose: the designer takes DBC text by rules of its own (a colon counts only
// directly after a message name, a quoted Enum default is refused, a value list ends at a
// signed value, records apply only after the last line), which no general DBC parser keeps.
#pragma once

#include "sdb_database.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdb::dbc {

enum class Encoding : std::uint8_t
{
    Latin1 = 0,
    Utf8 = 1,
};

// The encoding of the text and the one the database gets. (Latin1, Utf8) and (Utf8, Latin1)
// convert each line; any other pair leaves the text as it is.
struct Encodings
{
    Encoding source = Encoding::Latin1;
    Encoding target = Encoding::Utf8;
};

// What a read passed over that a user may want to hear of; the result stays true.
struct ReadReport
{
    // "SG_" lines before any "BO_" line: no message to take the signal.
    std::size_t ignoredSignalLines = 0;
    // Comments, value descriptions, value types and attribute values whose message, signal,
    // node or definition was not found (node comments, which the model has no place for, are
    // not counted).
    std::size_t unmatchedRecords = 0;
};

// Reads the text of `stream` into `database` (normally empty; the reader adds one network).
// False when the stream had already failed (the database is unchanged) or when a comment is
// still open at the end of the text (what was read stays; nothing kept aside is applied).
// Throws sdb::narrow_cast_error for a start bit, length or DLC above 65535 and the
// std::logic_error of Database::attributeValue for a refused attribute value; what was read
// before stays. `sourceName` names the text for its reader; it does not change the result.
bool readStream(Database& database, std::istream& stream, const std::string& sourceName, Encodings encodings,
                ReadReport* report = nullptr);

// readStream over the `size` bytes at `data`, which are not copied and must stay valid during
// the call.
bool readDatabase(Database& database, const char* data, std::size_t size, const std::string& sourceName,
                  Encodings encodings, ReadReport* report = nullptr);

// A stream buffer whose get area is a byte range of the caller's, not copied; no put area.
class membuf : public std::streambuf
{
public:
    membuf(const char* data, std::size_t size);
};

// An input stream over its own membuf, a base so that it exists before the stream is made.
class imemstream : private membuf, public std::istream
{
public:
    imemstream(const char* data, std::size_t size);
};

// The reader's working state for one call of readStream.
class Parser
{
public:
    Parser(Database& database, std::istream& stream, std::string sourceName, Encodings encodings,
           ReadReport* report);
    // The line loop, then the records kept aside, applied in order.
    bool parse();

    // The object kinds of the records; only used here.
    enum class RecordKind : std::uint8_t
    {
        None = 0,
        Network = 1,
        Signal = 2,
        Message = 3,
        Node = 4,
    };

    struct CommentRecord
    {
        RecordKind kind = RecordKind::None;
        std::int64_t messageId = -1;
        std::string objectName;  // the signal's or the node's
        std::string text;
    };

    struct ValueTypeRecord
    {
        std::string signalName;
        std::uint32_t messageId = 0;
        std::uint8_t valueType = 0;
    };

    struct ValueDescriptionRecord
    {
        std::string signalName;
        std::uint32_t messageId = 0;
        std::vector<std::pair<std::int32_t, std::string>> pairs;
    };

    struct AttributeValueRecord
    {
        RecordKind kind = RecordKind::None;
        std::int64_t messageId = -1;
        std::string attributeName;
        std::string valueText;
        std::string nodeName;
        std::string signalName;
    };

private:
    // The next line, converted; false at the end of the text.
    bool nextLine();
    void readLine();
    bool readComment();
    void readNodeList(std::string_view line);
    bool readMessage(std::string_view line);
    bool readSignal(std::string_view line);
    bool readValueType(std::string_view line);
    bool readValueDescriptions(std::string_view line);
    bool readAttributeValue(std::string_view line);
    bool readAttributeDefault(std::string_view line);
    bool readAttributeDefinition(std::string_view line);
    Network& network();
    void applyRecords();
    void unmatched();

    Database& m_database;
    std::istream& m_stream;
    std::string m_sourceName;
    Encodings m_encodings;
    ReadReport* m_report;
    Network* m_network = nullptr;
    Message* m_message = nullptr;
    std::string m_databaseName;
    SignalInfo m_signal;
    std::string m_raw;
    std::string m_line;
    std::vector<CommentRecord> m_comments;
    std::vector<ValueTypeRecord> m_valueTypes;
    std::vector<ValueDescriptionRecord> m_valueDescriptions;
    std::vector<AttributeValueRecord> m_attributeValues;
    std::vector<std::string> m_nodeNames;
};

} // namespace sdb::dbc
