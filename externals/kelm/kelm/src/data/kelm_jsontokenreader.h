// Pull reader over the JSON character scanner: queues the scanner's events as tokens and offers
// the recursive-descent primitives (accept, expect, skipValue). It counts lines and columns for
// error reports. The text is not copied and must outlive the reader.
#pragma once

#include "data/kelm_jsonscanner.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace kelm {

class JsonTokenReader
{
public:
    enum Kind : std::int32_t
    {
        BeginObject = 0,
        EndObject = 1,
        BeginArray = 2,
        EndArray = 3,
        Key = 4,
        Scalar = 5,
        NoToken = 6,
    };

    JsonTokenReader(const char* text, const char* textEnd);
    explicit JsonTokenReader(std::string_view text) : JsonTokenReader(text.data(), text.data() + text.size()) {}

    // The scanner's callback holds this reader.
    JsonTokenReader(const JsonTokenReader&) = delete;
    JsonTokenReader& operator=(const JsonTokenReader&) = delete;

    std::int32_t currentKind() const { return current().kind; }
    const std::string& currentText() const { return current().text; }
    std::int32_t currentValueKind() const { return current().valueKind; }
    const std::string& lastKey() const { return m_lastKey; }

    bool next();
    bool accept(std::int32_t kind);
    bool expect(std::int32_t kind);
    void fail(const std::string& message);
    void skipValue();

    void setThrowOnError(bool flag) { m_throwOnError = flag; }
    std::int32_t scanResult() const { return m_scanResult; }
    std::int32_t line() const { return m_line; }
    std::int32_t column() const { return m_column; }
    const std::string& errorMessage() const { return m_errorMessage; }

private:
    struct Token
    {
        std::int32_t kind = NoToken;
        std::string text;
        std::int32_t valueKind = 0;
    };

    const Token& current() const { return m_queue.empty() ? m_noToken : m_queue.front(); }
    void receive(JsonScanEvent event);
    bool feed();

    JsonScanner m_scanner;
    const char* m_input;
    const char* m_inputEnd;
    std::int32_t m_scanResult = 0;
    std::int32_t m_line = 0;
    std::int32_t m_column = 0;
    std::string m_errorMessage;
    bool m_throwOnError = true;
    // Consumed nodes are spliced to m_freeTokens and back, so steady reading allocates nothing.
    std::list<Token> m_queue;
    std::list<Token> m_freeTokens;
    const Token m_noToken;
    std::string m_lastKey;
};

} // namespace kelm
