// The error of the SVG reader and its drawing model: a narrow message built by the thrower.
// Loading a document turns it into a kelm::Exception with the same text.
#pragma once

#include <exception>
#include <string>

namespace agg::svg {

class exception : public std::exception
{
public:
    explicit exception(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

} // namespace agg::svg
