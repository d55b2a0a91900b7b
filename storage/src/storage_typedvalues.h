// Typed reads and writes of one value, checked against the size the engine declares for the
// value id. Mixed into every class that reads and writes raw values of one item.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Obsidia5 {

namespace detail {

// kelm::InternalException with the texts callers and logs know.
[[noreturn]] void throwGetValueSizeMismatch();
[[noreturn]] void throwInsertValueSizeMismatch();

} // namespace detail

// The value types of the checked access: one, two, four and eight bytes.
template <class T>
concept TypedValue = std::same_as<T, double> ||
                     (std::integral<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));

// The value types of the unchecked read with a fallback: a double, a byte, a 4-byte integer.
template <class T>
concept FallbackValue = std::same_as<T, double> ||
                        (std::integral<T> && !std::same_as<T, bool> && (sizeof(T) == 1 || sizeof(T) == 4));

// Derived supplies:
//   bool getValue(std::uint16_t vid, void* buffer, std::size_t size)  true when exactly size
//                                                                     bytes were copied
//   bool setValue(std::uint16_t vid, const void* data, std::size_t size)
//   std::uint32_t valueSize(std::uint16_t vid, int flag)               the declared size
template <class Derived>
class ReadWriteValueMixin
{
public:
    // The declared size of vid must be sizeof(T), else InternalException before anything is
    // read. out changes only when the value was read; a bool is true for any non-zero byte.
    template <TypedValue T>
    bool getValueTP(std::uint16_t vid, T& out)
    {
        if (self().valueSize(vid, 0) != sizeof(T))
            detail::throwGetValueSizeMismatch();
        if constexpr (std::same_as<T, bool>) {
            std::uint8_t byte = 0;
            if (!self().getValue(vid, &byte, 1))
                return false;
            out = byte != 0;
        } else {
            T value{};
            if (!self().getValue(vid, &value, sizeof(T)))
                return false;
            out = value;
        }
        return true;
    }

    // getValueTP's read as a value: nothing when the item lacks it.
    template <TypedValue T>
    std::optional<T> storedValueTP(std::uint16_t vid)
    {
        T value{};
        if (!getValueTP(vid, value))
            return std::nullopt;
        return value;
    }

    // The same size check, then the value's bytes; a bool is written as the byte 1 or 0.
    template <TypedValue T>
    bool insertValueT(std::uint16_t vid, T value)
    {
        if (self().valueSize(vid, 0) != sizeof(T))
            detail::throwInsertValueSizeMismatch();
        if constexpr (std::same_as<T, bool>) {
            const std::uint8_t byte = value ? 1 : 0;
            return self().setValue(vid, &byte, 1);
        } else {
            return self().setValue(vid, &value, sizeof(T));
        }
    }

    // Without the size check: the value when sizeof(T) bytes were read, else fallback.
    template <FallbackValue T>
    T getValueOr(std::uint16_t vid, T fallback, bool* found = nullptr)
    {
        T value = fallback;
        const bool read = self().getValue(vid, &value, sizeof(T));
        if (found)
            *found = read;
        return read ? value : fallback;
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

} // namespace Obsidia5
