#include "data/kelm_jsontokenreader.h"

namespace kelm {

JsonTokenReader::JsonTokenReader(const char* text, const char* textEnd)
    : m_scanner([this](JsonScanEvent event) { receive(event); }), m_input(text), m_inputEnd(textEnd)
{
}

void JsonTokenReader::receive(JsonScanEvent event)
{
    if (m_freeTokens.empty())
        m_queue.emplace_back();
    else
        m_queue.splice(m_queue.end(), m_freeTokens, m_freeTokens.begin());
    Token& token = m_queue.back();
    token.kind = static_cast<std::int32_t>(event);
    token.text.assign(m_scanner.text());
    token.valueKind = static_cast<std::int32_t>(m_scanner.valueKind());
    if (event == JsonScanEvent::Key)
        m_lastKey = token.text;
}

bool JsonTokenReader::next()
{
    if (m_scanResult != 0) {
        m_queue.clear();
        return false;
    }
    if (!m_queue.empty())
        m_freeTokens.splice(m_freeTokens.begin(), m_queue, m_queue.begin());
    while (m_queue.empty()) {
        if (!feed())
            return false;
    }
    return true;
}

bool JsonTokenReader::feed()
{
    if (m_input == m_inputEnd)
        return false;
    const auto c = static_cast<unsigned char>(*m_input++);
    if (c == '\n') {
        ++m_line;
        m_column = 0;
    } else if (c != '\r') {
        ++m_column;
    }
    m_scanResult = m_scanner.step(c);
    if (m_scanResult != 0) {
        m_queue.clear();
        return false;
    }
    return true;
}

bool JsonTokenReader::accept(std::int32_t kind)
{
    if (currentKind() != kind)
        return false;
    next();
    return true;
}

bool JsonTokenReader::expect(std::int32_t kind)
{
    if (accept(kind))
        return true;
    fail("expect: unexpected symbol");
    return false;
}

void JsonTokenReader::fail(const std::string& message)
{
    m_errorMessage = message;
    if (m_throwOnError)
        throw JsonParserException(message, m_scanResult, m_line, m_column);
}

void JsonTokenReader::skipValue()
{
    if (accept(BeginObject)) {
        while (accept(Key))
            skipValue();
        expect(EndObject);
        return;
    }
    if (accept(BeginArray)) {
        while (currentKind() == BeginObject || currentKind() == BeginArray || currentKind() == Scalar)
            skipValue();
        expect(EndArray);
        return;
    }
    expect(Scalar);
}

} // namespace kelm
