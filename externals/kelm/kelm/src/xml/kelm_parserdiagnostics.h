// How the text languages of the parser framework record the problems they find: a code from
// one table, where it is and what it is (a Token), handed to a Reporter.
#pragma once

#include "xml/kelm_parsersource.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace kelm::parsers {

using ErrorCode = std::int32_t;

// The codes the framework itself raises. The thousands group them: 1000 syntax, 2000 the A2L
// description languages, 3000 files and building objects, 4000 and above warnings.
namespace errors {
inline constexpr ErrorCode None = 0;
inline constexpr ErrorCode Internal = 1;
inline constexpr ErrorCode Syntax = 1000;
inline constexpr ErrorCode UnexpectedSymbol = 1001;
inline constexpr ErrorCode UnicodeEncoding = 1002;
inline constexpr ErrorCode FileOpen = 3000;
inline constexpr ErrorCode FileRead = 3001;
inline constexpr ErrorCode RequiredObject = 3010;
inline constexpr ErrorCode IllegalIdentifier = 3011;
inline constexpr ErrorCode Warning = 4000;
} // namespace errors

// The text of a code as stored files and messages spell it (misspellings included); "Error"
// for a code the table does not list.
std::string errorCodeText(ErrorCode code);

// "file (line,column): message" when both line and column are known, else the message alone.
std::string locatedMessage(const Location& location, std::string_view message);

// One reported problem: its code, where it is, and the problem in words (UTF-8, without
// location or code text).
struct Token
{
    ErrorCode code = errors::None;
    Location location;
    std::string message;

    bool operator==(const Token&) const = default;
};

// Receives the problems of a parse. Reporters are owned as their concrete type, so the base
// has no virtual destructor and cannot be deleted through.
class Reporter
{
public:
    virtual void report(const Token& token) = 0;

protected:
    Reporter() = default;
    Reporter(const Reporter&) = default;
    Reporter& operator=(const Reporter&) = default;
    ~Reporter() = default;
};

// Keeps every problem in arrival order; ok until a token with a code other than 0 arrives.
class ListReporter final : public Reporter
{
public:
    void report(const Token& token) override;

    bool ok() const noexcept { return m_ok; }
    const std::deque<Token>& errors() const noexcept { return m_errors; }
    // Forgets every record and makes the reporter ok again.
    void clear() noexcept
    {
        m_errors.clear();
        m_ok = true;
    }

private:
    std::deque<Token> m_errors;
    bool m_ok = true;
};

// Throws ReporterError for a code from 1 to 3999; ignores 0 and the warnings from 4000 on.
class ThrowingReporter final : public Reporter
{
public:
    void report(const Token& token) override;
};

} // namespace kelm::parsers
