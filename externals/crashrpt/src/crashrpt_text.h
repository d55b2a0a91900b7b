// Text building that is safe inside a signal handler: fixed buffers, no allocation, no
// stdio, numbers formatted by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crashrpt::detail {

// A NUL-terminated text in a fixed array; what does not fit is cut off and remembered.
template <std::size_t Capacity>
class FixedText
{
public:
    void clear()
    {
        m_length = 0;
        m_truncated = false;
        m_data[0] = '\0';
    }

    FixedText& append(std::string_view text)
    {
        for (const char c : text) {
            if (m_length + 1 >= Capacity) {
                m_truncated = true;
                break;
            }
            m_data[m_length++] = c;
        }
        m_data[m_length] = '\0';
        return *this;
    }

    FixedText& appendDecimal(std::uint64_t value)
    {
        char digits[20];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return appendReversed(digits, count);
    }

    FixedText& appendSigned(std::int64_t value)
    {
        if (value >= 0)
            return appendDecimal(static_cast<std::uint64_t>(value));
        append("-");
        // Negating in unsigned arithmetic keeps the most negative value.
        return appendDecimal(0 - static_cast<std::uint64_t>(value));
    }

    // "0x" and exactly `width` lower-case hex digits (more when the value needs them).
    FixedText& appendHex(std::uint64_t value, std::size_t width)
    {
        char digits[16];
        std::size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count < width && count < sizeof digits)
            digits[count++] = '0';
        append("0x");
        return appendReversed(digits, count);
    }

    const char* c_str() const { return m_data; }
    std::string_view view() const { return {m_data, m_length}; }
    std::size_t size() const { return m_length; }
    bool truncated() const { return m_truncated; }

private:
    FixedText& appendReversed(const char* digits, std::size_t count)
    {
        char forward[20];
        for (std::size_t i = 0; i < count; ++i)
            forward[i] = digits[count - 1 - i];
        return append({forward, count});
    }

    char m_data[Capacity] = {};
    std::size_t m_length = 0;
    bool m_truncated = false;
};

// "yyyyMMddThhmmss" of a UTC time in seconds since 1970, into out (16 bytes with the NUL).
void formatStamp(std::int64_t secondsSinceEpoch, char (&out)[16]);

// The name of a signal ("SIGSEGV"), or null for one the layer does not handle.
const char* signalName(int signal);

// Writes all bytes, going on after a short write or an interruption. False on an error.
bool writeAll(int fd, const char* data, std::size_t length);

// Copies a file's bytes to a new file (created, owner-only). False when either side fails.
bool copyFile(const char* from, const char* to);

} // namespace crashrpt::detail
