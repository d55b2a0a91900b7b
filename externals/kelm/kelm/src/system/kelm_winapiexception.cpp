#include "system/kelm_winapiexception.h"

#include <wx/strconv.h>

#include <array>
#include <cstring>

namespace kelm {

String SystemErrorText(int code)
{
    std::array<char, 256> buffer{};
    // The GNU strerror_r: the text may live in the buffer or in the library.
    const char* text = strerror_r(code, buffer.data(), buffer.size());
    // The library's text is in the locale's character set.
    String result(wxString(text, wxConvLibc));
    if (result.empty() && text && *text)
        result = String::fromUtf8(text);
    return result;
}

WinApiException::WinApiException(const String& context, int code)
    : Exception(context + L"\r\n\r\n" + SystemErrorText(code)), m_code(code)
{
}

WinApiException::WinApiException(int code) : Exception(SystemErrorText(code)), m_code(code)
{
}

WinApiException::WinApiException(const String& message, int code, Composed)
    : Exception(message), m_code(code)
{
}

} // namespace kelm
