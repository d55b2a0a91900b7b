#include "data/kelm_jsontokenreader.h"

namespace kelm {

JsonTokenReader::JsonTokenReader(const char* text, const char* textEnd)
    : scanner_([this](JsonScanEvent event) { receive(event); }), input_(text), inputEnd_(textEnd)
{
}

void JsonTokenReader::receive(JsonScanEvent event)
{
    if (freeTokens_.empty())
        queue_.emplace_back();
    else
        queue_.splice(queue_.end(), freeTokens_, freeTokens_.begin());
    Token& token = queue_.back();
    token.kind = static_cast<std::int32_t>(event);
    token.text.assign(scanner_.text());
    token.valueKind = static_cast<std::int32_t>(scanner_.valueKind());
    if (event == JsonScanEvent::Key)
        lastKey_ = token.text;
}

bool JsonTokenReader::next()
{
    if (scanResult_ != 0) {
        queue_.clear();
        return false;
    }
    if (!queue_.empty())
        freeTokens_.splice(freeTokens_.begin(), queue_, queue_.begin());
    while (queue_.empty()) {
        if (!feed())
            return false;
    }
    return true;
}

bool JsonTokenReader::feed()
{
    if (input_ == inputEnd_)
        return false;
    const auto c = static_cast<unsigned char>(*input_++);
    if (c == '\n') {
        ++line_;
        column_ = 0;
    } else if (c != '\r') {
        ++column_;
    }
    scanResult_ = scanner_.step(c);
    if (scanResult_ != 0) {
        queue_.clear();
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
    errorMessage_ = message;
    if (throwOnError_)
        throw JsonParserException(message, scanResult_, line_, column_);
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
