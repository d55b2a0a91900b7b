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
    const std::string& lastKey() const { return lastKey_; }

    bool next();
    bool accept(std::int32_t kind);
    bool expect(std::int32_t kind);
    void fail(const std::string& message);
    void skipValue();

    void setThrowOnError(bool flag) { throwOnError_ = flag; }
    std::int32_t scanResult() const { return scanResult_; }
    std::int32_t line() const { return line_; }
    std::int32_t column() const { return column_; }
    const std::string& errorMessage() const { return errorMessage_; }

private:
    struct Token
    {
        std::int32_t kind = NoToken;
        std::string text;
        std::int32_t valueKind = 0;
    };

    const Token& current() const { return queue_.empty() ? noToken_ : queue_.front(); }
    void receive(JsonScanEvent event);
    bool feed();

    JsonScanner scanner_;
    const char* input_;
    const char* inputEnd_;
    std::int32_t scanResult_ = 0;
    std::int32_t line_ = 0;
    std::int32_t column_ = 0;
    std::string errorMessage_;
    bool throwOnError_ = true;
    // Consumed nodes are spliced to freeTokens_ and back, so steady reading allocates nothing.
    std::list<Token> queue_;
    std::list<Token> freeTokens_;
    const Token noToken_;
    std::string lastKey_;
};

} // namespace kelm
