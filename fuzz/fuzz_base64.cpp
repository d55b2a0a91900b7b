// Base64: the narrow, wide and stream decoders must agree on every text, a decoded text must
// be the one encoding of its bytes (the decoder is strict), and any bytes must come back from
// their encoding.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "codec/kelm_base64.h"
#include "data/kelm_stream.h"

#include <optional>

namespace {

using fuzz::Bytes;

std::optional<Bytes> decoded(auto&& decode)
{
    try {
        return decode();
    } catch (const kelm::Exception&) {
        return std::nullopt;
    }
}

void checkDecoders(const std::string& text)
{
    const std::optional<Bytes> narrow = decoded([&] { return kelm::base64Decode(std::string_view(text)); });

    // One wide unit per byte: the same characters, so the same answer.
    const std::wstring units(text.begin(), text.end());
    const std::optional<Bytes> wide = decoded([&] { return kelm::base64Decode(kelm::String(units)); });
    FUZZ_CHECK(narrow == wide, "the narrow and wide decoders disagree");

    kelm::TConstMemRefStream source(text.data(), static_cast<std::int64_t>(text.size()));
    kelm::TDynamicMemStream target;
    bool streamOk = true;
    try {
        kelm::base64DecodeStream(source, target);
    } catch (const kelm::Exception&) {
        streamOk = false;
    }
    FUZZ_CHECK(streamOk == narrow.has_value(), "the stream decoder disagrees on whether the text is good");
    if (narrow) {
        FUZZ_CHECK(target.buffer() == *narrow, "the stream decoder gives other bytes");
        // Strict decoding: a text that decodes is the encoding of what it decodes to.
        FUZZ_CHECK(kelm::base64Encode(narrow->data(), narrow->size()) == text,
                   "the decoded bytes encode to another text: the decoder accepted a non-canonical text");
    } else {
        // Groups before the bad one are written; never more than the text could hold.
        FUZZ_CHECK(target.buffer().size() <= text.size() / 4 * 3, "the stream decoder wrote too much");
    }
}

void checkRoundTrip(std::span<const std::uint8_t> bytes)
{
    const std::string text = kelm::base64Encode(bytes.data(), bytes.size());
    FUZZ_CHECK(text.size() == kelm::base64EncodedSize(bytes.size()), "the encoding has the wrong length");
    std::string direct(text.size(), '\0');
    kelm::base64Encode(bytes.data(), bytes.size(), direct.data());
    FUZZ_CHECK(direct == text, "the buffer encoder differs");
    kelm::String wide;
    kelm::base64Encode(bytes.data(), bytes.size(), wide);
    FUZZ_CHECK(wide.toUtf8() == text, "the String encoder differs");
    const std::optional<Bytes> back = decoded([&] { return kelm::base64Decode(std::string_view(text)); });
    FUZZ_CHECK(back && *back == Bytes(bytes.begin(), bytes.end()), "encoded bytes do not decode back");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(""), bytesOf("QQ=="), bytesOf("QUI="), bytesOf("QUJD"), bytesOf("SGVsbG8sIHdvcmxkIQ=="),
            bytesOf("+/+/AAAA"), bytesOf("QQ==QUJD"), bytesOf("QUJ"), bytesOf("Q=Q=")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkDecoders(text);
    checkRoundTrip({data, size});
    return 0;
}
