// What every libFuzzer harness of fuzz/ shares: the seed inputs it writes itself, a check
// that stops the run with a message, and a reader that hands out the input piece by piece.
// Standard library only, so the store harness needs nothing of the foundation library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Each harness defines this: the inputs its corpus starts from. Run with
// "-write_seeds=<folder>", the harness writes them there as seed-NN and exits.
std::vector<Bytes> seeds();

inline Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A seed whose first byte chooses the harness's route and whose rest is the text.
inline Bytes selectedSeed(std::uint8_t selector, std::string_view text)
{
    Bytes out{selector};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Up to 64 bytes as hexadecimal pairs, for the messages of failed checks.
std::string hex(std::span<const std::uint8_t> bytes);
std::string hex(std::string_view bytes);
std::string hex(std::wstring_view units);

// Prints what failed and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] void fail(const char* file, int line, const char* condition, const std::string& detail);

// Hands out the input from its front: bytes, small numbers and choices. Past the end every
// read gives zeros or nothing, so a harness never needs to check the length itself.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data, size) {}

    bool empty() const { return m_data.empty(); }
    std::size_t remaining() const { return m_data.size(); }

    std::uint8_t byte();
    bool flag() { return (byte() & 1) != 0; }
    // A number below count (count > 0).
    std::size_t below(std::size_t count);
    template <class T>
    T value()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint8_t raw[sizeof(T)] = {};
        for (std::uint8_t& b : raw)
            b = byte();
        T result{};
        std::memcpy(&result, raw, sizeof(T));
        return result;
    }
    // Up to count bytes.
    std::span<const std::uint8_t> take(std::size_t count);
    std::span<const std::uint8_t> rest() { return take(m_data.size()); }
    // A text of up to maxLength bytes.
    std::string text(std::size_t maxLength) { return asText(take(below(maxLength + 1))); }

    static std::string asText(std::span<const std::uint8_t> bytes)
    {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

private:
    std::span<const std::uint8_t> m_data;
};

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::fuzz::fail(__FILE__, __LINE__, #condition, (detail));                                          \
    } while (false)
