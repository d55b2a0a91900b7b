// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "=" padding.
// Decoding is strict: the text is whole groups of four characters with nothing between them
// (no blanks, no line breaks), "=" only at the very end, and the bits the padding leaves
// unused are zero; anything else throws kelm::Exception "bad Base64 sequence".
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

class TStream;

// Four characters for every started group of three bytes.
constexpr std::size_t base64EncodedSize(std::size_t byteCount)
{
    return (byteCount + 2) / 3 * 4;
}

std::string base64Encode(const void* data, std::size_t size);
void base64Encode(const void* data, std::size_t size, String& out);
// Writes exactly base64EncodedSize(size) characters into out, without a terminating NUL.
void base64Encode(const void* data, std::size_t size, char* out);

std::vector<std::uint8_t> base64Decode(std::string_view text);
std::vector<std::uint8_t> base64Decode(const char* text);
std::vector<std::uint8_t> base64Decode(const String& text);

// Decodes source from its position to its end, writing each group's bytes to target as soon
// as it is decoded: on a bad group the bytes of the good groups before it are already written.
// A short last group counts as bad.
void base64DecodeStream(TStream& source, TStream& target);

} // namespace kelm
