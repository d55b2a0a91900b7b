// Short constructors of typed numbers and a number archive over bytes in memory, shared by
// the typed-number tests.
#pragma once

#include "data/kelm_numbervalue.h"
#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace numbertest {

// One-letter makers keep the case tables narrow. This one takes a signed number, whose payload is
// sign-extended to 64 bits.
inline kelm::NumberValue i(std::int64_t v, int type) { return kelm::NumberValue::fromInt64(v, type); }
// Passes the bits on as they are, so a case can hold more bits than its type has.
inline kelm::NumberValue u(std::uint64_t v, int type) { return {v, type}; }
inline kelm::NumberValue d(double v) { return kelm::NumberValue::fromDouble(v); }
inline kelm::NumberValue f(float v) { return kelm::NumberValue::fromFloat(v); }

// Little-endian bytes in memory, as the definition archive lays them out; reading past the end throws.
class MemoryNumberArchive : public kelm::NumberArchive
{
public:
    std::vector<unsigned char> bytes;
    // Used by reading only. Writing appends and leaves it at 0, so a test can save, set loading
    // and read back from the start.
    std::size_t position = 0;
    bool loading = false;
    // Collected instead of shown, so that tests can count and compare them.
    std::vector<kelm::String> warnings;

    bool isLoading() const override { return loading; }
    void transfer16(std::uint16_t& v) override { transferInt(v); }
    void transfer32(std::uint32_t& v) override { transferInt(v); }
    void transfer64(std::uint64_t& v) override { transferInt(v); }
    void read(void* data, std::size_t size) override
    {
        if (position + size > bytes.size())
            throw std::runtime_error("read past the end");
        std::memcpy(data, bytes.data() + position, size);
        position += size;
    }
    void write(const void* data, std::size_t size) override
    {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void warning(const kelm::String& text) override { warnings.push_back(text); }

private:
    // Moves one integer byte by byte, independent of the machine's byte order.
    template <typename U>
    void transferInt(U& v)
    {
        unsigned char b[sizeof(U)] = {};
        if (loading) {
            read(b, sizeof(U));
            // Cleared first because the loop only adds bits; old ones would survive.
            v = 0;
            for (std::size_t k = 0; k < sizeof(U); ++k)
                v = static_cast<U>(v | (static_cast<U>(b[k]) << (8 * k)));
            return;
        }
        // Lowest byte first: 0xBEEF is stored as EF BE.
        for (std::size_t k = 0; k < sizeof(U); ++k)
            b[k] = static_cast<unsigned char>(v >> (8 * k));
        write(b, sizeof(U));
    }
};


}
