// The root of the designer's own error classes. Constructing one from a message writes
// one Error line to the process-wide log, so every error leaves a trace even when some
// caller catches it silently. Copies never log.
#pragma once

#include "base/kelm_string.h"

#include <stdexcept>

namespace kelm {

class Exception : public std::runtime_error
{
public:
    explicit Exception(const String& message);
    Exception(const String& message, const String& detail);
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    ~Exception() override = default;

    const String& message() const { return m_message; }
    const String& detail() const { return m_detail; }

    // Appends to the message (what() keeps the text made at construction) and logs again.
    void appendMessage(const String& text);

protected:
    struct Unlogged {};
    // For classes whose construction must not reach the log.
    Exception(const String& message, Unlogged);

private:
    String m_message;
    String m_detail;
};

// Declares a member of the family that adds no data of its own. The alias lets Base be
// a qualified name (kelm::Exception), which a plain "using Base::Base" would not accept.
#define KELM_DECLARE_EXCEPTION(Name, Base)                                           \
    class Name : public Base                                                         \
    {                                                                                \
        using KelmExceptionBase = Base;                                              \
                                                                                     \
    public:                                                                          \
        using KelmExceptionBase::KelmExceptionBase;                                  \
    }

// A fault of the program itself; deliberately not logged on construction.
class InternalException : public Exception
{
public:
    explicit InternalException(const String& message) : Exception(message, Unlogged{}) {}
};

// An error after which the operation goes on.
KELM_DECLARE_EXCEPTION(NonFatalException, Exception);

// A built-in resource is missing ("Could not load help resource").
KELM_DECLARE_EXCEPTION(ResourceNotFoundException, Exception);

} // namespace kelm
