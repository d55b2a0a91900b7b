// Placeholder chains and the process-wide text hook behind translate.
//
//     translate(L"Converting: \"%1\" to type: %2").arg(text).arg(L"int")
//
// Each arg call formats its argument at once and makes one link of the chain; the last link
// turns into a String wherever one is needed. A link refers to the link (or the template)
// before it, so a chain must be used within the full expression that built it: never keep
// one in an `auto` variable.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace kelm {

namespace detail {

// A fill character; a narrow one is taken by its byte value, so '\xE9' is U+00E9.
class FillChar
{
public:
    constexpr FillChar(wchar_t ch) : m_ch(ch) {}
    constexpr FillChar(char ch) : m_ch(static_cast<unsigned char>(ch)) {}
    constexpr wchar_t value() const { return m_ch; }

private:
    wchar_t m_ch;
};

// The text of one argument of each kind. A width of 0 leaves the text as it is; otherwise
// the text is fitted with String::padTo (positive: fill in front, negative: behind).
String formatArg(const String& text, int width = 0, FillChar fill = L' ');
String formatArg(const wxString& text);
String formatArg(const std::wstring& text);
String formatArg(const wchar_t* text);                      // null gives the empty text
String formatArg(const char* ansi);                         // system ANSI code page
String formatArg(const std::string& ansi);                  // system ANSI code page
String formatArg(bool value);
String formatArg(wchar_t ch);
String formatArg(std::uint16_t value);                      // decimal, never fitted
String formatArg(std::uint16_t value, int width, int base = 10, FillChar fill = L' ');
String formatArg(int value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(unsigned int value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(long value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(unsigned long value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(long long value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(unsigned long long value, int width = 0, int base = 10, FillChar fill = L' ');
String formatArg(double value);                             // format 'g', precision -1
String formatArg(double value, char format, int precision); // never fitted
String formatDouble(double value, int width, char format, int precision, FillChar fill);

// Only for floating-point values: an integer with width, base and a narrow fill would
// otherwise match this as well as its own overload.
template <std::floating_point T>
String formatArg(T value, int width, char format, int precision, FillChar fill = L' ')
{
    return formatDouble(static_cast<double>(value), width, format, precision, fill);
}

String formatUtf8(const std::string& utf8);
// Upper-case hexadecimal of the 64-bit pattern, zero-filled to 2, 4, 8 or 16 digits by the
// magnitude read as unsigned.
String formatHex(std::int64_t value);
// Upper-case hexadecimal without prefix, zero-filled to the field width as arg fills
// (negative: behind). A longer value is never cut: a shortened result code misleads.
String formatHex(std::uint32_t value, int fieldWidth);

} // namespace detail

// Appends the template with its placeholders filled in to out. The template ends at its first
// NUL; args holds count argument texts, the first for the lowest placeholder number.
void SubstituteArgs(const String& text, const String* const* args, std::size_t count, String& out);

template <unsigned N>
class StringArg
{
    static_assert(N >= 1, "a chain starts with its first argument");

public:
    using Previous = std::conditional_t<N == 1, String, StringArg<N - 1>>;

    StringArg(const Previous& previous, String value)
        : m_previous(previous)
        , m_value(std::move(value))
    {
    }
    StringArg(const StringArg&) = delete;
    StringArg& operator=(const StringArg&) = delete;

    template <typename... Args>
    StringArg<N + 1> arg(Args&&... args) const
    {
        return StringArg<N + 1>(*this, detail::formatArg(std::forward<Args>(args)...));
    }
    StringArg<N + 1> argUtf8(const std::string& utf8) const
    {
        return StringArg<N + 1>(*this, detail::formatUtf8(utf8));
    }
    StringArg<N + 1> argHex(std::int64_t value) const
    {
        return StringArg<N + 1>(*this, detail::formatHex(value));
    }
    StringArg<N + 1> argHex(std::uint32_t value, int fieldWidth) const
    {
        return StringArg<N + 1>(*this, detail::formatHex(value, fieldWidth));
    }

    String toString() const
    {
        std::array<const String*, N> values{};
        collectValues(values.data());
        const String& text = templateText();
        std::size_t total = text.length();
        for (const String* value : values)
            total += value->length();
        String out;
        out.reserve(total);
        SubstituteArgs(text, values.data(), N, out);
        return out;
    }

    operator String() const { return toString(); }

private:
    template <unsigned>
    friend class StringArg;

    const String& templateText() const
    {
        if constexpr (N == 1)
            return m_previous;
        else
            return m_previous.templateText();
    }

    void collectValues(const String** values) const
    {
        values[N - 1] = &m_value;
        if constexpr (N > 1)
            m_previous.collectValues(values);
    }

    const Previous& m_previous;
    String m_value;
};

template <unsigned N>
std::ostream& operator<<(std::ostream& stream, const StringArg<N>& chain)
{
    return stream << chain.toString().toUtf8();
}

template <typename... Args>
StringArg<1> String::arg(Args&&... args) const
{
    return StringArg<1>(*this, detail::formatArg(std::forward<Args>(args)...));
}

// The one process-wide hook that translate passes every text through. Every call holds
// the recursive lock, so a callback runs on one thread at a time and may itself translate.
class TextHook
{
public:
    using Function = String (*)(void* target, const String& text);

    TextHook() = default;
    TextHook(const TextHook&) = delete;
    TextHook& operator=(const TextHook&) = delete;

    // A null function removes the callback; texts then pass unchanged.
    void install(void* target, Function function);
    void remove() { install(nullptr, nullptr); }

    // How many hook calls the owner thread is inside; 0 and no owner outside any call.
    std::uint32_t depth() const;
    std::thread::id ownerThread() const;

private:
    friend String applyTextHook(TextHook& hook, const String& text);

    mutable std::recursive_mutex m_lock;
    std::thread::id m_owner;
    std::uint32_t m_depth = 0;
    void* m_target = nullptr;
    Function m_function = nullptr;
};

// Created on first use, thread-safely; lives until the process ends.
TextHook& textHookInstance();

String applyTextHook(TextHook& hook, const String& text);

// The text as the installed callback returns it, or unchanged when none is installed.
String translate(String text);

} // namespace kelm
