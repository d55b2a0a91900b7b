// A wide output stream that writes straight into a String, the trimming of fixed-notation
// number texts, and StringView, a checked range over wide text.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <ostream>
#include <streambuf>

namespace kelm {

template <typename CharT>
class StringStreamBuf;

// Appends every character to the target at once: there is no put area to flush.
template <>
class StringStreamBuf<wchar_t> : public std::basic_streambuf<wchar_t>
{
public:
    explicit StringStreamBuf(String& target) : m_target(target) {}

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const wchar_t* text, std::streamsize count) override;

private:
    String& m_target;
};

template <typename CharT>
class StringStreamBase;

// Number text written here is for files and messages, so the stream starts in the classic
// "C" locale rather than the user's; imbue another locale for display text.
template <>
class StringStreamBase<wchar_t> : public std::basic_ostream<wchar_t>
{
public:
    explicit StringStreamBase(String& target);
    StringStreamBase(const StringStreamBase&) = delete;
    StringStreamBase& operator=(const StringStreamBase&) = delete;

private:
    StringStreamBuf<wchar_t> m_buffer;
};

// Appends to the target, after whatever it already holds.
class StringStream : public StringStreamBase<wchar_t>
{
public:
    explicit StringStream(String& target) : StringStreamBase<wchar_t>(target) {}
};

// For texts in fixed notation: "1.2500" becomes "1.25", "3.000" becomes "3"; a text
// without a decimal point is left alone.
void TrimTrailingZeros(String& text);

// The decimal point of the stream's locale, looked up once and kept for the process.
wchar_t decimalPoint(std::wostream& stream);

// A range of wide text that it does not own. Valid when both pointers are null, or both
// are set and last is not before first.
class StringView
{
public:
    StringView() = default;
    StringView(const wchar_t* first, const wchar_t* last);   // throws InternalException

    const wchar_t* begin() const { return m_first; }
    const wchar_t* end() const { return m_last; }
    bool empty() const { return m_first == m_last; }
    std::size_t size() const { return static_cast<std::size_t>(m_last - m_first); }
    wchar_t front() const { return *m_first; }   // the view must not be empty

    // The text up to the first ch; this view then starts after that ch. Without a ch the
    // whole view is returned and this one is left empty at its end.
    StringView takeUntil(wchar_t ch);

    // The first code unit, which this view then drops; NUL when the view is empty.
    wchar_t takeChar();

    String toString() const;

private:
    const wchar_t* m_first = nullptr;
    const wchar_t* m_last = nullptr;
};

} // namespace kelm
