// LZMA: xz data decompressed by our pump must give what liblzma's one-call decoder gives, and
// any bytes must come back from their compression.
#include "fuzz_support.h"

#include "codec/kelm_lzma.h"
#include "data/kelm_stream.h"

#include <lzma.h>

#include <optional>
#include <stdexcept>

namespace {

using fuzz::Bytes;

// The growable streams hold no more than this, which bounds what a small input can unpack to.
constexpr std::size_t OutputLimit = static_cast<std::size_t>(kelm::MaxGrowableStreamSize);

std::optional<Bytes> ourDecompression(std::span<const std::uint8_t> bytes, bool& overLimit)
{
    kelm::TConstMemRefStream in(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    kelm::TDynamicMemStream out;
    try {
        kelm::lzmaDecompress(in, out);
    } catch (const kelm::LzmaException&) {
        return std::nullopt;
    } catch (const std::domain_error&) {
        overLimit = true;
        return std::nullopt;
    }
    return out.buffer();
}

// liblzma in one call, xz streams back to back as our decoder reads them.
// A small output buffer first: most inputs unpack to little, and a buffer of the whole limit
// for each of them would cost more than the decoding.
std::optional<Bytes> referenceDecompression(std::span<const std::uint8_t> bytes, bool& overLimit)
{
    for (const std::size_t capacity : {std::size_t{65536}, OutputLimit}) {
        Bytes out(capacity);
        std::uint64_t memoryLimit = UINT64_MAX;
        std::size_t inPos = 0;
        std::size_t outPos = 0;
        const lzma_ret result = lzma_stream_buffer_decode(&memoryLimit, LZMA_CONCATENATED, nullptr, bytes.data(),
                                                          &inPos, bytes.size(), out.data(), &outPos, out.size());
        if (result == LZMA_OK) {
            out.resize(outPos);
            return out;
        }
        if (result != LZMA_BUF_ERROR || outPos < out.size())
            return std::nullopt;
    }
    overLimit = true;
    return std::nullopt;
}

Bytes compressed(std::span<const std::uint8_t> bytes, int preset)
{
    kelm::TConstMemRefStream in(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    kelm::TDynamicMemStream out;
    kelm::LzmaOptions{preset}.compress(in, out);
    return out.buffer();
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte chooses the preset of the round trip; the rest is xz data.
    const auto seed = [](std::string_view text, int preset) {
        Bytes out{0};
        const Bytes packed = compressed(bytesOf(text), preset);
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    };
    Bytes twoStreams = seed("first stream ", 0);
    const Bytes second = compressed(bytesOf("second stream"), 1);
    twoStreams.insert(twoStreams.end(), second.begin(), second.end());
    Bytes padded = seed("padded", 0);
    padded.insert(padded.end(), 4, 0);
    Bytes cut = seed("cut short before its end", 0);
    cut.resize(cut.size() - 5);
    return {seed("", 0), seed("hello hello hello hello", 0), seed(std::string(300, 'x') + "yz", 6), twoStreams,
            padded, cut, Bytes{1, 'n', 'o', 't', ' ', 'x', 'z'}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int preset = input.flag() ? 1 : 0;
    const std::span<const std::uint8_t> rest = input.rest();

    bool ourOverLimit = false;
    bool referenceOverLimit = false;
    const std::optional<Bytes> ours = ourDecompression(rest, ourOverLimit);
    const std::optional<Bytes> reference = referenceDecompression(rest, referenceOverLimit);
    if (!ourOverLimit && !referenceOverLimit) {
        FUZZ_CHECK(ours.has_value() == reference.has_value(), "our decoder and liblzma's disagree on the data");
        FUZZ_CHECK(ours == reference, "our decoder and liblzma's give other bytes");
    }

    const Bytes packed = compressed(rest, preset);
    bool overLimit = false;
    FUZZ_CHECK(ourDecompression(packed, overLimit) == Bytes(rest.begin(), rest.end()),
               "compressed bytes do not decompress back");
    return 0;
}
