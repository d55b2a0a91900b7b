// kelm::WinApiException: a failed system call, its error code and the system's text for it.
// Here the code is an errno value and the system's text is the C library's (strerror).
#pragma once

#include "base/kelm_exception.h"

namespace kelm {

// The C library's text for an errno value, in the current locale's language.
String SystemErrorText(int code);

class WinApiException : public Exception
{
public:
    // Message: the context, "\r\n\r\n", and the system's text for the code.
    WinApiException(const String& context, int code);
    // Message: the system's text for the code.
    explicit WinApiException(int code);

    int code() const { return m_code; }

protected:
    struct Composed {};
    // For subclasses whose codes are not errno values and that compose their own message.
    WinApiException(const String& message, int code, Composed);

private:
    int m_code = 0;
};

} // namespace kelm
