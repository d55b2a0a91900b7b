// Small conversions between values and their text shared by editors, property policies and
// archives.
#pragma once

#include "core/kelm_guardedobject.h"
#include "base/kelm_string.h"

#include <concepts>
#include <cstdint>
#include <string>

namespace kelm {

// The decimal places x needs, 0 to 15. A value within 1e-7 of an integer (or not a
// number) needs none.
int decimalPlaces(double x);

// White space is 9-13, 32 and U+200B, whatever the locale. trimRight also drops trailing
// 0 units; trimLeft keeps a leading one.
void trimRight(String& text);
void trimLeft(String& text);

// A-Z lower-cased as in the "C" locale; every other unit copied unchanged.
void toLowerCopy(const String& text, String& out);

// As formatNumberTo writes it, as a new text.
String formatNumber(double x, char format, int precision);

// A byte count in binary units: "1023 B", "1.00 KiB", "3.00 MiB" ... up to TiB, always
// with a point and two decimals above bytes, whatever the locale.
String formatByteSize(std::uint64_t bytes);

// Names such as "Gauge 3": prefix, the number in decimal, suffix. Both parts are UTF-8.
struct NameTemplate
{
    std::string prefix;
    std::string suffix;

    String make(unsigned int number) const;
};

// The name of a referenced object while it lives, else the empty text. nameOf reaches the
// name from the object.
template <class T, class NameOf>
    requires std::invocable<NameOf, const T&>
String referenceText(const GuardedPtr<T>& reference, NameOf nameOf)
{
    const T* target = reference.get();
    if (target == nullptr)
        return String();
    return String(nameOf(*target));
}

// The same for objects that have a name operation or a name member.
template <class T>
String referenceText(const GuardedPtr<T>& reference)
{
    return referenceText(reference, [](const T& object) -> String {
        if constexpr (requires { object.name(); })
            return String(object.name());
        else
            return String(object.name);
    });
}

} // namespace kelm
