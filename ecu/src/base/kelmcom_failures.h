// The library's own failure kinds that more than one folder raises.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

namespace kelmcom {

// A failure of the definition store that the user is shown: a message and a detail text.
// what() is the message as narrow text.
class SetupFailure : public kelm::Exception
{
public:
    explicit SetupFailure(const kelm::String& message) : kelm::Exception(message) {}
    SetupFailure(const kelm::String& message, const kelm::String& detail) : kelm::Exception(message, detail) {}
};

// A protocol id without a protocol: "Invalid KelmComms Protocol".
class InvalidProtocolException : public kelm::Exception
{
public:
    InvalidProtocolException();
};

} // namespace kelmcom
