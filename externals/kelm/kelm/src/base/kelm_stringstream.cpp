#include "base/kelm_stringstream.h"

#include "base/kelm_exception.h"

#include <algorithm>
#include <cstdint>
#include <locale>

namespace kelm {

StringStreamBuf<wchar_t>::int_type StringStreamBuf<wchar_t>::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    m_target.append(traits_type::to_char_type(ch));
    return ch;
}

std::streamsize StringStreamBuf<wchar_t>::xsputn(const wchar_t* text, std::streamsize count)
{
    if (count > 0)
        m_target.append(text, static_cast<std::size_t>(count));
    return count;
}

// The buffer is a member, so the stream starts without one and takes it once it exists.
StringStreamBase<wchar_t>::StringStreamBase(String& target)
    : std::basic_ostream<wchar_t>(nullptr)
    , m_buffer(target)
{
    rdbuf(&m_buffer);
    imbue(std::locale::classic());
}

void TrimTrailingZeros(String& text)
{
    // Our number texts are always written in the classic locale, so its point is theirs.
    const wchar_t point = static_cast<unsigned char>(
        std::use_facet<std::numpunct<char>>(std::locale::classic()).decimal_point());
    if (text.find(point) == String::npos)
        return;
    std::size_t length = text.length();
    while (length > 0 && text[length - 1] == L'0')
        --length;
    while (length > 0 && text[length - 1] == point)
        --length;
    text.erase(length);
}

wchar_t decimalPoint(std::wostream& stream)
{
    static const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(stream.getloc()).decimal_point();
    return point;
}

StringView::StringView(const wchar_t* first, const wchar_t* last)
    : m_first(first)
    , m_last(last)
{
    const bool bothNull = first == nullptr && last == nullptr;
    const bool ordered = first != nullptr && last != nullptr && first <= last;
    if (bothNull || ordered)
        return;
    throw InternalException(translate("StringView: invalid range: 0x%0...0x%1")
                                .argHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(first)))
                                .argHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(last))));
}

StringView StringView::takeUntil(wchar_t ch)
{
    const wchar_t* const found = std::find(m_first, m_last, ch);
    const StringView head(m_first, found);
    m_first = found == m_last ? m_last : found + 1;
    return head;
}

wchar_t StringView::takeChar()
{
    if (empty())
        return L'\0';
    return *m_first++;
}

String StringView::toString() const
{
    if (empty())
        return String();
    return String(m_first, size());
}

} // namespace kelm
