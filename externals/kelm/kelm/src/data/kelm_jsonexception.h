// Errors of the JSON document model and of the storage session wrappers. They are plain
// runtime errors with narrow texts: none of them writes a log line.
#pragma once

#include <stdexcept>
#include <string>

namespace kelm {

class JsonException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A value of the wrong kind for the accessor asked.
class JsonInvalidType : public JsonException
{
public:
    JsonInvalidType() : JsonException("JsonInvalidType") {}
};

// A value whose type a conversion does not handle.
class JsonUnhandledType : public JsonException
{
public:
    JsonUnhandledType() : JsonException("JsonUnhandledType") {}
};

class JsonUnhandledValueType : public JsonException
{
public:
    JsonUnhandledValueType() : JsonException("JsonUnhandledValueType") {}
};

} // namespace kelm

namespace Obsidia5 {

// Raised by the storage session wrappers ("Failed to create session").
class Exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace Obsidia5
