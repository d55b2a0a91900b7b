#pragma once

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ob5 {

// A failure inside the engine. It travels to the C boundary, where it becomes the last
// error of the session concerned; its code is one of the OB5_E_ codes.
class Error : public std::runtime_error
{
public:
    Error(std::int32_t code, const std::string& text) : std::runtime_error(text), m_code(code) {}

    std::int32_t code() const noexcept { return m_code; }

private:
    std::int32_t m_code;
};

[[noreturn]] inline void fail(std::int32_t code, const std::string& text)
{
    throw Error(code, text);
}

}
