#include "xml/kelm_jsonwriter.h"

#include "xml/kelm_jsonparser.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace kelm {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool isKeyword(std::string_view text)
{
    return text == "true" || text == "false" || text == "null";
}

// A word the relaxed reader reads back as the same text: an identifier, not a keyword.
bool readsBackBare(std::string_view text)
{
    return parsers::lang_jsonx::isIdentifier(text) && !isKeyword(text);
}

// Letters, digits and "_" only, not starting with a digit, not a keyword.
bool isPlainName(std::string_view text)
{
    if (text.empty() || (text.front() >= '0' && text.front() <= '9') || isKeyword(text))
        return false;
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

} // namespace

std::string escapeJsonText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default:
            if (byte < 0x20) {
                // \u00HH: the form every JSON reader here understands.
                escaped += "\\u00";
                escaped += HexDigits[byte >> 4];
                escaped += HexDigits[byte & 0x0F];
            } else {
                escaped += ch;
            }
        }
    }
    return escaped;
}

std::string jsonWriterNumberText(double value)
{
    // "%.16f" of the largest double has 309 digits before the point.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 16);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string();
    if (text.find('.') == std::string::npos)
        return text;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text += '0';
    return text;
}

void JsonWriterBase::newLine()
{
    std::string line = "\n";
    if (m_indent > 0)
        line.append(static_cast<std::size_t>(m_indent) * m_depth, ' ');
    emit(line);
}

void JsonWriterBase::separator(bool lineFollows)
{
    if (m_relaxed && m_indent > 0) {
        // No commas: the line breaks separate keys and nested containers, and a blank separates
        // scalar elements of an array, which would otherwise run together.
        if (!lineFollows && m_hasElement[m_depth])
            emit(" ");
        m_hasElement.set(m_depth);
        return;
    }
    if (m_hasElement[m_depth])
        emit(",");
    m_hasElement.set(m_depth);
}

void JsonWriterBase::beforeValue()
{
    if (m_afterKey)
        m_afterKey = false;
    else
        separator(false);
}

void JsonWriterBase::open(char bracket, bool element)
{
    if (m_depth >= MaxDepth)
        throw std::out_of_range("invalid bitset position");
    if (element && !m_afterKey) {
        const bool lineFollows = m_depth > 0 && m_indent > 0;
        separator(lineFollows);
        if (lineFollows)
            newLine();
    }
    m_afterKey = false;
    emit(std::string_view(&bracket, 1));
    ++m_depth;
    m_hasElement.reset(m_depth);
}

void JsonWriterBase::close(char bracket)
{
    if (m_depth == 0)
        throw std::logic_error("JsonWriter: endArray()/endObject() called too many times");
    --m_depth;
    m_hasElement.set(m_depth);
    m_afterKey = false;
    if (m_indent > 0)
        newLine();
    emit(std::string_view(&bracket, 1));
    if (m_indent > 0 && m_depth == 0)
        emit("\n");
}

void JsonWriterBase::beginObject()
{
    open('{', true);
}

void JsonWriterBase::beginArray()
{
    open('[', true);
}

void JsonWriterBase::beginObject(std::string_view key)
{
    if (m_depth >= MaxDepth)
        throw std::out_of_range("invalid bitset position");
    putKey(key);
    open('{', false);
}

void JsonWriterBase::beginArray(std::string_view key)
{
    if (m_depth >= MaxDepth)
        throw std::out_of_range("invalid bitset position");
    putKey(key);
    open('[', false);
}

void JsonWriterBase::endObject()
{
    close('}');
}

void JsonWriterBase::endArray()
{
    close(']');
}

void JsonWriterBase::putKey(std::string_view name)
{
    if (m_depth == 0)
        throw std::logic_error("JsonWriter::putKey depth == 0");
    separator(m_indent > 0);
    if (m_indent > 0)
        newLine();
    const bool bare = m_bareKeys && (m_relaxed ? readsBackBare(name) : isPlainName(name));
    emit(bare ? std::string(name) : '"' + escapeJsonText(name) + '"');
    emit(": ");
    m_afterKey = true;
}

void JsonWriterBase::putString(std::string_view text)
{
    beforeValue();
    emit(m_relaxed && readsBackBare(text) ? std::string(text) : '"' + escapeJsonText(text) + '"');
}

void JsonWriterBase::putNumber(double value)
{
    beforeValue();
    emit(jsonWriterNumberText(value));
}

void JsonWriterBase::putNumberText(std::string_view text)
{
    beforeValue();
    emit(text);
}

void JsonWriterBase::putInteger(std::int32_t value)
{
    beforeValue();
    emit(std::to_string(value));
}

void JsonWriterBase::putInteger(std::uint32_t value)
{
    beforeValue();
    emit(std::to_string(value));
}

void JsonWriterBase::putBool(bool value)
{
    beforeValue();
    emit(value ? "true" : "false");
}

} // namespace kelm
