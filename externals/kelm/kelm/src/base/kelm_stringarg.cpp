#include "base/kelm_stringarg.h"

#include <cstdlib>

#include "base/kelm_stringstream.h"

#include <algorithm>
#include <vector>

namespace kelm {

namespace detail {

namespace {

String fit(String text, int width, FillChar fill)
{
    if (width != 0)
        text.padTo(width, fill.value());
    return text;
}

} // namespace

String formatArg(const String& text, int width, FillChar fill)
{
    return fit(text, width, fill);
}

String formatArg(const wxString& text)
{
    return String(text);
}

String formatArg(const std::wstring& text)
{
    return String(text);
}

String formatArg(const wchar_t* text)
{
    return String(text);
}

String formatArg(const char* ansi)
{
    return String(ansi);
}

String formatArg(const std::string& ansi)
{
    return String::fromCodePage(CodePage::Ansi, ansi);
}

String formatArg(bool value)
{
    return String(value ? L"true" : L"false");
}

String formatArg(wchar_t ch)
{
    return String(1, ch);
}

String formatArg(std::uint16_t value)
{
    return String::number(value, 10);
}

String formatArg(std::uint16_t value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(int value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(unsigned int value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(long value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(unsigned long value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(long long value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(unsigned long long value, int width, int base, FillChar fill)
{
    return fit(String::number(value, base), width, fill);
}

String formatArg(double value)
{
    return String::number(value, 'g', -1);
}

String formatArg(double value, char format, int precision)
{
    return String::number(value, format, precision);
}

String formatDouble(double value, int width, char format, int precision, FillChar fill)
{
    return fit(String::number(value, format, precision), width, fill);
}

String formatUtf8(const std::string& utf8)
{
    return String::fromUtf8(utf8);
}

String formatHex(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    const std::size_t digits = bits <= 0xFFu ? 2 : bits <= 0xFFFFu ? 4 : bits <= 0xFFFFFFFFu ? 8 : 16;
    String text = String::number(static_cast<unsigned long long>(bits), 16);
    if (text.length() < digits)
        text.prepend(String(digits - text.length(), L'0'));
    return text;
}

String formatHex(std::uint32_t value, int fieldWidth)
{
    String digits = String::number(static_cast<unsigned int>(value), 16);
    if (static_cast<long long>(digits.length()) < std::llabs(static_cast<long long>(fieldWidth)))
        digits.padTo(fieldWidth, L'0');
    return digits;
}

} // namespace detail

StringArg<1> String::argUtf8(const std::string& utf8) const
{
    return StringArg<1>(*this, detail::formatUtf8(utf8));
}

StringArg<1> String::argHex(std::int64_t value) const
{
    return StringArg<1>(*this, detail::formatHex(value));
}

StringArg<1> String::argHex(std::uint32_t value, int fieldWidth) const
{
    return StringArg<1>(*this, detail::formatHex(value, fieldWidth));
}

namespace {

struct Placeholder
{
    const wchar_t* first;   // the "%"
    const wchar_t* last;    // one past the placeholder
    std::int32_t number;    // negative when the braced number reached 2^31
};

bool isDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// Over the characters between the braces, digits or not, wrapping in 32 bits.
std::int32_t bracedNumber(StringView digits)
{
    std::uint32_t number = 0;
    while (!digits.empty())
        number = number * 10u + static_cast<std::uint32_t>(digits.takeChar() - L'0');
    return static_cast<std::int32_t>(number);
}

std::vector<Placeholder> scanPlaceholders(StringView text)
{
    std::vector<Placeholder> found;
    const wchar_t* const textEnd = text.end();
    while (!text.empty()) {
        const StringView before = text.takeUntil(L'%');
        if (before.end() == textEnd || text.empty())
            break;   // no "%" left, or one at the very end: plain text
        const wchar_t* const percent = before.end();
        const wchar_t next = text.front();
        if (next == L'%') {
            text.takeChar();
        } else if (isDigit(next)) {
            text.takeChar();
            found.push_back({percent, percent + 2, static_cast<std::int32_t>(next - L'0')});
        } else if (next == L'{') {
            text.takeChar();
            const StringView digits = text.takeUntil(L'}');
            const wchar_t* const last = digits.end() == textEnd ? textEnd : digits.end() + 1;
            found.push_back({percent, last, bracedNumber(digits)});
        } else {
            break;   // no placeholder is recognised after a stray "%"
        }
    }
    return found;
}

// The distinct numbers, in ascending order, take the arguments 0, 1, 2 and so on.
void renumber(std::vector<Placeholder>& placeholders, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const Placeholder* smallest = nullptr;
        for (const Placeholder& p : placeholders) {
            if (p.number >= index && (smallest == nullptr || p.number < smallest->number))
                smallest = &p;
        }
        if (smallest == nullptr || smallest->number == index)
            continue;
        const std::int32_t from = smallest->number;
        for (Placeholder& p : placeholders) {
            if (p.number == from)
                p.number = index;
        }
    }
}

// Every "%" is dropped and the unit after it kept, so "%%" gives "%".
void appendPlain(const wchar_t* first, const wchar_t* last, String& out)
{
    while (first != last) {
        const wchar_t* const percent = std::find(first, last, L'%');
        if (percent != first)
            out.append(first, static_cast<std::size_t>(percent - first));
        if (percent == last)
            return;
        first = percent + 1;
        if (first == last)
            return;
        out.append(*first);
        ++first;
    }
}

} // namespace

void SubstituteArgs(const String& text, const String* const* args, std::size_t count, String& out)
{
    const wchar_t* const first = text.wx_str();
    const wchar_t* const last = std::find(first, first + text.length(), L'\0');

    std::vector<Placeholder> placeholders = scanPlaceholders(StringView(first, last));
    renumber(placeholders, count);

    const wchar_t* position = first;
    for (const Placeholder& p : placeholders) {
        if (p.number < 0)
            break;
        if (static_cast<std::size_t>(p.number) >= count)
            continue;
        appendPlain(position, p.first, out);
        out.append(*args[p.number]);
        position = p.last;
    }
    appendPlain(position, last, out);
}

namespace {

// Keeps the depth and owner right even when the callback throws.
class HookCall
{
public:
    HookCall(std::uint32_t& depth, std::thread::id& owner) : m_depth(depth), m_owner(owner)
    {
        ++m_depth;
        m_owner = std::this_thread::get_id();
    }
    ~HookCall()
    {
        if (--m_depth == 0)
            m_owner = std::thread::id();
    }
    HookCall(const HookCall&) = delete;
    HookCall& operator=(const HookCall&) = delete;

private:
    std::uint32_t& m_depth;
    std::thread::id& m_owner;
};

} // namespace

void TextHook::install(void* target, Function function)
{
    const std::lock_guard lock(m_lock);
    m_target = function != nullptr ? target : nullptr;
    m_function = function;
}

std::uint32_t TextHook::depth() const
{
    const std::lock_guard lock(m_lock);
    return m_depth;
}

std::thread::id TextHook::ownerThread() const
{
    const std::lock_guard lock(m_lock);
    return m_owner;
}

TextHook& textHookInstance()
{
    static TextHook hook;
    return hook;
}

String applyTextHook(TextHook& hook, const String& text)
{
    const std::lock_guard lock(hook.m_lock);
    const HookCall call(hook.m_depth, hook.m_owner);
    if (hook.m_function == nullptr)
        return text;
    return hook.m_function(hook.m_target, text);
}

String translate(String text)
{
    return applyTextHook(textHookInstance(), text);
}

} // namespace kelm
