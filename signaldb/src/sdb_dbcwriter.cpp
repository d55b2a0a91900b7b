#include "sdb_dbcwriter.h"

#include "sdb_dbcsyntax.h"
#include "sdb_textencoding.h"

#include <locale>
#include <ostream>
#include <sstream>

namespace sdb::dbc {
namespace {

constexpr std::array<const char*, 9> SendTypes{
    "Cyclic", "not_used", "not_used", "not_used", "not_used", "Cyclic", "not_used", "IfActive", "NoMsgSendType",
};

// One line at a time, with numbers as the classic locale writes them with the default flags
// (six significant digits: 1, 0.5, -10, 117.5, 1e-05, 1.23457e+06).
class LineBuilder
{
public:
    LineBuilder() { m_stream.imbue(std::locale::classic()); }

    template <class T>
    LineBuilder& operator<<(const T& value)
    {
        m_stream << value;
        return *this;
    }

    // The line built so far; the builder starts the next one empty.
    std::string take()
    {
        std::string line = m_stream.str();
        m_stream.str(std::string());
        return line;
    }

private:
    std::ostringstream m_stream;
};

// "<name>" with a quote mark before and after.
std::string quotedName(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out.push_back('"');
    out.append(name);
    out.push_back('"');
    return out;
}

// The enumerators between double quotes, joined by "," without blanks.
template <class Names>
std::string enumeratorList(const Names& names)
{
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out.push_back(',');
        out += quotedName(name);
    }
    return out;
}

// Where the multiplexing of a signal is written: "M", "m<value>", "m<value>M" or nothing.
std::string multiplexIndicator(const SignalInfo& info)
{
    std::string out;
    if (info.isMultiplexed) {
        out.push_back('m');
        out += std::to_string(info.multiplexValue);
    }
    if (info.isMultiplexer)
        out.push_back('M');
    return out;
}

// The index of "VFrameFormat" a CAN FD message is written with.
std::size_t canFdIndex(const Message& message)
{
    const AttributeEntry* entry = message.attributes().findNamed(AttributeNames.frameFormat);
    if (entry && entry->value.text == StandardFrameFormats[StandardCanFdIndex])
        return StandardCanFdIndex;
    return ExtendedCanFdIndex;
}

struct Renderer
{
    ExportText& text;
    LineBuilder line;
    bool anyCanFd = false;

    // A text of the database as it goes into a line. Lines written as Latin-1 are converted
    // whole, so a text keeps only complete sequences: a lead byte at its end would otherwise
    // take the quote or blank after it.
    std::string field(std::string_view value) const
    {
        return text.utf8 ? std::string(value) : completeUtf8Sequences(value);
    }

    std::string quoted(std::string_view value, bool singleLine) const { return quotedText(field(value), singleLine); }

    void renderSignal(const Signal& signal, std::uint32_t messageId, ExportText::MessageSection& section)
    {
        const SignalInfo& info = signal.info();
        const std::string name = field(info.name);
        line << " " << Keywords.signal << " " << name << " ";
        const std::string multiplex = multiplexIndicator(info);
        if (!multiplex.empty())
            line << multiplex << " ";
        line << ": " << info.startBit << "|" << info.length << "@" << (info.bigEndian ? "0" : "1")
             << (info.isSigned ? "-" : "+") << " (" << info.factor << "," << info.offset << ")"
             << " [" << info.minimum << "|" << info.maximum << "]"
             << " \"" << quoted(info.unit, true) << "\" " << Keywords.noNode;
        section.signalLines.push_back(line.take());

        if (info.valueType == 1 || info.valueType == 2) {
            line << Keywords.signalValueType << " " << messageId << " " << name << " : "
                 << static_cast<unsigned>(info.valueType) << ";";
            text.valueTypeLines.push_back(line.take());
        }
        if (!info.valueTable.empty()) {
            line << Keywords.valueDescriptions << " " << messageId << " " << name << " ";
            // Negative values as their 32-bit two's complement, which reads back as the value.
            for (const auto& [value, description] : info.valueTable)
                line << static_cast<std::uint32_t>(value) << " \"" << quoted(description, true) << "\" ";
            line << ";";
            text.valueDescriptionLines.push_back(line.take());
        }
        if (!info.comment.empty()) {
            line << Keywords.comment << " " << Keywords.signal << " " << messageId << " " << name << " \""
                 << quoted(info.comment, false) << "\";";
            text.commentLines.push_back(line.take());
        }
    }

    void renderMessage(const Message& message, ExportText::NetworkSection& network)
    {
        ExportText::MessageSection& section = network.messageSections.emplace_back();
        line << Keywords.message << " " << message.id() << " " << field(message.name()) << ": " << message.dlc() << " "
             << (message.transmitter().empty() ? std::string(Keywords.noNode) : field(message.transmitter()));
        section.header = line.take();

        if (!message.comment().empty()) {
            line << Keywords.comment << " " << Keywords.message << " " << message.id() << " \""
                 << quoted(message.comment(), false) << "\";";
            text.commentLines.push_back(line.take());
        }
        const auto cycleTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(message.cycleTime()));
        if (cycleTime >= 0) {
            text.usesMessageAttributes = true;
            line << Keywords.attributeValue << " " << quotedName(AttributeNames.sendType) << " " << Keywords.message
                 << " " << message.id() << " 0;";
            text.attributeValueLines.push_back(line.take());
            line << Keywords.attributeValue << " " << quotedName(AttributeNames.cycleTime) << " " << Keywords.message
                 << " " << message.id() << " " << cycleTime << ";";
            text.attributeValueLines.push_back(line.take());
        }
        // Without it a reader takes a 64-byte message for classic CAN.
        if (message.isCanFd()) {
            anyCanFd = true;
            line << Keywords.attributeValue << " " << quotedName(AttributeNames.frameFormat) << " "
                 << Keywords.message << " " << message.id() << " " << canFdIndex(message) << ";";
            text.attributeValueLines.push_back(line.take());
        }
        for (std::size_t i = 0; i < message.signalCount(); ++i)
            renderSignal(message.signalAt(i), message.id(), section);
    }
};

void writeLine(std::ostream& stream, std::string_view line, bool convert)
{
    if (convert)
        stream << utf8ToLatin1ForWriting(line);
    else
        stream << line;
    stream << '\n';
    stream.flush();
}

} // namespace

std::string quotedText(std::string_view text, bool singleLine)
{
    std::string out;
    out.reserve(text.size() + 8);
    if (text.find('"') == std::string_view::npos) {
        // The reader takes such a text unchanged, backslashes included. Only a backslash at
        // its end would mark the closing quote; a blank after it keeps the quote closing.
        for (const char c : text)
            out.push_back(c == '\n' && singleLine ? ' ' : c);
        if (!out.empty() && out.back() == '\\')
            out.push_back(' ');
        return out;
    }
    // The reader resolves the escapes of a text that holds an escaped double quote. A backslash
    // then gives one only while an escape is pending, so a run of them is written as one more
    // backslash and a blank that ends the escape giving nothing.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i < text.size() && text[i] == '\\') {
                ++run;
                ++i;
            }
            out.append(run + 1, '\\');
            out.push_back(' ');
            continue;
        }
        if (c == '"')
            out += "\\\"";
        else if (c == '\n' && singleLine)
            out += "\\n";
        else
            out.push_back(c);
        ++i;
    }
    return out;
}

void Database::createForExport(ExportText& text) const
{
    text.usesMessageAttributes = false;
    text.version = "\"\"";
    text.symbols.assign(NewSymbols.begin(), NewSymbols.end());

    Renderer renderer{text, {}};
    LineBuilder& line = renderer.line;
    if (!m_comment.empty()) {
        line << Keywords.comment << " \"" << renderer.quoted(m_comment, false) << "\";";
        text.commentLines.push_back(line.take());
    }

    std::string lastNetworkName;
    for (const auto& network : m_networks) {
        ExportText::NetworkSection& section = text.networkSections.emplace_back();
        line << Keywords.nodeList;
        if (network->nodeNames.empty()) {
            line << " " << Keywords.noNode;
        } else {
            for (const std::string& name : network->nodeNames)
                line << " " << renderer.field(name);
        }
        section.nodeLine = line.take();
        for (std::size_t i = 0; i < network->messageCount(); ++i)
            renderer.renderMessage(network->messageAt(i), section);
        lastNetworkName = network->name();
    }

    line << Keywords.attributeDefinition << "  " << quotedName(AttributeNames.databaseName) << " "
         << Keywords.typeString << " ;";
    text.attributeDefLines.push_back(line.take());
    line << Keywords.attributeDefault << "  " << quotedName(AttributeNames.databaseName) << " \"\";";
    text.attributeDefaultLines.push_back(line.take());
    line << Keywords.attributeValue << " " << quotedName(AttributeNames.databaseName) << " \""
         << renderer.quoted(lastNetworkName, true) << "\";";
    text.attributeValueLines.insert(text.attributeValueLines.begin(), line.take());

    if (text.usesMessageAttributes) {
        line << Keywords.attributeDefinition << " " << Keywords.message << " " << quotedName(AttributeNames.cycleTime)
             << " " << Keywords.typeInt << " 0 0;";
        text.attributeDefLines.push_back(line.take());
        line << Keywords.attributeDefinition << " " << Keywords.message << "  " << quotedName(AttributeNames.sendType)
             << " " << Keywords.typeEnum << "  " << enumeratorList(SendTypes) << ";";
        text.attributeDefLines.push_back(line.take());
        line << Keywords.attributeDefault << "  " << quotedName(AttributeNames.sendType) << " "
             << quotedName(SendTypes[0]) << ";";
        text.attributeDefaultLines.push_back(line.take());
        line << Keywords.attributeDefault << "  " << quotedName(AttributeNames.cycleTime) << " 0;";
        text.attributeDefaultLines.push_back(line.take());
    }
    if (renderer.anyCanFd) {
        line << Keywords.attributeDefinition << " " << Keywords.message << "  "
             << quotedName(AttributeNames.frameFormat) << " " << Keywords.typeEnum << "  "
             << enumeratorList(StandardFrameFormats) << ";";
        text.attributeDefLines.push_back(line.take());
        line << Keywords.attributeDefault << "  " << quotedName(AttributeNames.frameFormat) << " "
             << quotedName(StandardFrameFormats[0]) << ";";
        text.attributeDefaultLines.push_back(line.take());
    }
}

bool Database::write(const ExportText& text, std::ostream& stream) const
{
    // Every line is converted when the text is not written as UTF-8, so a file never mixes
    // the two encodings.
    const bool convert = !text.utf8;
    writeLine(stream, std::string(Keywords.version) + " " + text.version, convert);
    writeLine(stream, "", false);
    if (!text.symbols.empty()) {
        writeLine(stream, Keywords.newSymbols, false);
        for (const std::string& symbol : text.symbols)
            writeLine(stream, "\t" + symbol, convert);
        writeLine(stream, "", false);
    }
    for (const ExportText::NetworkSection& network : text.networkSections) {
        writeLine(stream, network.bitTiming.empty() ? std::string(Keywords.bitTiming) : network.bitTiming, convert);
        writeLine(stream, "", false);
        if (network.nodeLine.empty()) {
            writeLine(stream, Keywords.nodeList, false);
        } else {
            writeLine(stream, network.nodeLine, convert);
            writeLine(stream, "", false);
        }
        for (const ExportText::MessageSection& message : network.messageSections) {
            writeLine(stream, message.header, convert);
            for (const std::string& signalLine : message.signalLines)
                writeLine(stream, signalLine, convert);
        }
    }
    writeLine(stream, "", false);
    writeLine(stream, "", false);
    for (const auto* lines : {&text.commentLines, &text.attributeDefLines, &text.attributeDefaultLines,
                              &text.attributeValueLines, &text.valueDescriptionLines, &text.valueTypeLines}) {
        for (const std::string& line : *lines)
            writeLine(stream, line, convert);
    }
    return !stream.fail();
}

} // namespace sdb::dbc
