#include "xml/kelm_parserdiagnostics.h"

#include "xml/kelm_parserexception.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kelm::parsers {

namespace {

struct CodeText
{
    ErrorCode code;
    std::string_view text;
};

// Sorted by code.
constexpr CodeText CodeTexts[] = {
    {0, "None"},
    {1, "Internal"},
    {1000, "SyntaxError"},
    {1001, "Unexpected Symbol"},
    {1002, "Unicode Encoding"},
    {2000, "Expected ASAP2_VERSION"},
    {2001, "Expected PROJECT"},
    {2002, "Expected A2ML Declaration"},
    {2003, "Unknown Enum Value"},
    {2004, "Duplicate Name in AML"},
    {2005, "Undeclared identifier"},
    {2006, "Undeclared AML identifier"},
    {2007, "Invalid string length"},
    {3000, "Failed to open file"},
    {3001, "Failed to read from file"},
    {3002, "Node not bound"},
    {3003, "Attemped to access null Ptr field"},
    {3004, "Expected Ptr or List element"},
    {3005, "Expected tag"},
    {3006, "Enum class not defined"},
    {3007, "Invalid enum identifier"},
    {3008, "Enum class duplicate definition"},
    {3009, "Object already created"},
    {3010, "Required object"},
    {3011, "Illegal identifier"},
    {3012, "Enum value not set"},
    {3013, "Execution error"},
    {4000, "Warning"},
    {4001, "Ignored unexpected node"},
    {4002, "Inexact floating point type conversion"},
    {4003, "Integer out of range of underlying type"},
    {4004, "Feature not supported"},
    {4005, "Duplicate name"},
    {4006, "System constant not defined"},
    {4007, "Invalid format string"},
};

} // namespace

std::string errorCodeText(ErrorCode code)
{
    const auto found = std::lower_bound(std::begin(CodeTexts), std::end(CodeTexts), code,
                                        [](const CodeText& entry, ErrorCode wanted) { return entry.code < wanted; });
    if (found == std::end(CodeTexts) || found->code != code)
        return "Error";
    return std::string(found->text);
}

std::string locatedMessage(const Location& location, std::string_view message)
{
    if (location.line == 0 || location.column == 0)
        return std::string(message);
    return location.fileName + " (" + std::to_string(location.line) + "," + std::to_string(location.column) +
           "): " + std::string(message);
}

void ListReporter::report(const Token& token)
{
    if (token.code != errors::None)
        m_ok = false;
    m_errors.push_back(token);
}

void ThrowingReporter::report(const Token& token)
{
    if (token.code >= 1 && token.code < errors::Warning)
        throw ReporterError(token);
}

} // namespace kelm::parsers
