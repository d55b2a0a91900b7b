#include "codec/kelm_base64.h"

#include "base/kelm_exception.h"
#include "data/kelm_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using kelm::String;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The message of the kelm::Exception decode throws, or "" when it does not throw.
template <typename Text>
std::wstring decodeError(const Text& text)
{
    try {
        kelm::base64Decode(text);
    } catch (const kelm::Exception& e) {
        return e.message().ToStdWstring();
    }
    return {};
}

std::wstring streamDecodeError(std::string_view text, kelm::TDynamicMemStream& target)
{
    kelm::TConstMemRefStream source(text.data(), static_cast<std::int64_t>(text.size()));
    try {
        kelm::base64DecodeStream(source, target);
    } catch (const kelm::Exception& e) {
        return e.message().ToStdWstring();
    }
    return {};
}

std::string contentOf(const kelm::TDynamicMemStream& stream)
{
    return std::string(stream.buffer().begin(), stream.buffer().end());
}

struct Vector
{
    std::string_view bytes;
    std::string_view text;
};

// RFC 4648, section 10: padding with one and two bytes in the last group.
constexpr Vector RfcVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

} // namespace

TEST(Base64, RfcVectorsBothWays)
{
    for (const Vector& v : RfcVectors) {
        EXPECT_EQ(kelm::base64Encode(v.bytes.data(), v.bytes.size()), v.text) << v.bytes;
        EXPECT_EQ(kelm::base64EncodedSize(v.bytes.size()), v.text.size()) << v.bytes;

        String wide;
        kelm::base64Encode(v.bytes.data(), v.bytes.size(), wide);
        EXPECT_EQ(wide, String::fromUtf8(std::string(v.text))) << v.bytes;

        EXPECT_EQ(kelm::base64Decode(v.text), bytesOf(v.bytes)) << v.text;
        EXPECT_EQ(kelm::base64Decode(wide), bytesOf(v.bytes)) << v.text;

        kelm::TConstMemRefStream source(v.text.data(), static_cast<std::int64_t>(v.text.size()));
        kelm::TDynamicMemStream target;
        kelm::base64DecodeStream(source, target);
        EXPECT_EQ(contentOf(target), v.bytes) << v.text;
    }
}

TEST(Base64, EveryByteValueRoundTripsAcrossLongInput)
{
    // Longer than one encoding chunk, with one byte in the last group.
    Bytes data(1999);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const std::string text = kelm::base64Encode(data.data(), data.size());
    ASSERT_EQ(text.size(), kelm::base64EncodedSize(data.size()));
    EXPECT_EQ(text.substr(text.size() - 4), "qQ==");
    EXPECT_EQ(kelm::base64Decode(text), data);
}

TEST(Base64, CallerBufferGetsExactlyTheEncodedSize)
{
    const std::string_view bytes = "foob";
    std::string buffer(12, '#');
    kelm::base64Encode(bytes.data(), bytes.size(), buffer.data());
    EXPECT_EQ(buffer, "Zm9vYg==####");   // no NUL written after the text

    kelm::base64Encode(nullptr, 0, buffer.data());
    EXPECT_EQ(buffer, "Zm9vYg==####");
}

TEST(Base64, BadSequencesThrow)
{
    const std::wstring bad = L"bad Base64 sequence";
    const std::string_view narrowCases[] = {
        "Zm9$",                          // outside the alphabet
        "Zm9v\n",                        // line breaks are not skipped
        "Zm 9",                          // nor blanks
        "Zm9\xC3",                       // high bit set
        std::string_view("Zm\0v", 4),    // NUL
        "=m9v",                          // padding first
        "Z===",                          // padding second
        "Zg=v",                          // a third "=" hiding a character
        "Zm9",                           // short group
        "Zm9vYg=",                       // short last group
        "Zm9v-_==",                      // the URL-safe alphabet is not this one
    };
    for (const std::string_view text : narrowCases)
        EXPECT_EQ(decodeError(text), bad) << text;

    // Wide characters are not cut to their low byte: U+0176 ends in 0x76, "v".
    const wchar_t* wideCases[] = {L"Zm9\u0176", L"Zm9\u00E9", L"Zm9\uFF56"};
    for (const wchar_t* text : wideCases)
        EXPECT_EQ(decodeError(String(text)), bad) << String(text);
}

TEST(Base64, StreamDecodesFromItsPositionAndFailsOnShortLastGroup)
{
    const std::string_view text = "xxxxZm9vYmE=";
    kelm::TConstMemRefStream source(text.data(), static_cast<std::int64_t>(text.size()));
    ASSERT_TRUE(source.seek(4, kelm::TStream::FromBeginning));
    kelm::TDynamicMemStream target;
    kelm::base64DecodeStream(source, target);
    EXPECT_EQ(contentOf(target), "fooba");
    EXPECT_EQ(source.position(), source.size());

    // The zeros filling a short group are bad characters; whole groups before it are written.
    const std::string_view shortCases[] = {"Zm9vY", "Zm9vYg", "Zm9vYg="};
    for (const std::string_view shortText : shortCases) {
        kelm::TDynamicMemStream partial;
        EXPECT_EQ(streamDecodeError(shortText, partial), L"bad Base64 sequence") << shortText;
        EXPECT_EQ(contentOf(partial), "foo") << shortText;
    }

    kelm::TDynamicMemStream bad;
    EXPECT_EQ(streamDecodeError("Zm9vZ!==", bad), L"bad Base64 sequence");
}

// Padding ends the text, and the bits it leaves unused are zero: otherwise two encodings
// glued together read as one, and several texts decode to the same bytes.
TEST(Base64, PaddingOnlyAtTheEndAndUnusedBitsZero)
{
    struct Case
    {
        std::string_view text;
        std::string_view streamWrites;   // the good groups before the bad one
    } cases[] = {
        {"AA==AAAA", ""},
        {"QQ==QQ==", ""},
        {"Zm8=Zm9v", ""},
        {"Zm9vZg==Zm9v", "foo"},
        {"Zm9vZm8=Zg==", "foo"},
        {"SGG=", ""},       // "Ha" with a stray low bit
        {"SGH=", ""},
        {"Zh==", ""},       // "f" with stray low bits
        {"Zv==", ""},
        {"Zm9=", ""},
        {"Zm9vYh==", "foo"},
        {"Zm9vYmF=", "foo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeError(c.text), L"bad Base64 sequence") << c.text;
        EXPECT_EQ(decodeError(String::fromUtf8(std::string(c.text))), L"bad Base64 sequence") << c.text;
        kelm::TDynamicMemStream partial;
        EXPECT_EQ(streamDecodeError(c.text, partial), L"bad Base64 sequence") << c.text;
        EXPECT_EQ(contentOf(partial), c.streamWrites) << c.text;
    }

    // The canonical forms of the same bytes still decode.
    EXPECT_EQ(kelm::base64Decode("SGE="), bytesOf("Ha"));
    EXPECT_EQ(kelm::base64Decode("QQ=="), bytesOf("A"));
    EXPECT_EQ(kelm::base64Decode("AAAAQQ=="), (Bytes{0, 0, 0, 'A'}));
}
