#include "gui/icons/kelm_gui_svgpathtokenizer.h"

#include "gui/icons/kelm_gui_svgexception.h"
#include "gui/icons/kelm_gui_svgnumber.h"

#include <cstring>
#include <string>

namespace agg::svg {

namespace {

constexpr const char* Separators = " ,\t\n\r";
constexpr const char* Commands = "+-MmZzLlHhVvCcSsQqTtAaFfPp";
constexpr const char* Numeric = ".Ee0123456789";

void fill(std::bitset<256>& set, const char* chars)
{
    for (const char* c = chars; *c != 0; ++c)
        set.set(static_cast<unsigned char>(*c));
}

} // namespace

path_tokenizer::path_tokenizer()
{
    fill(m_separators, Separators);
    fill(m_commands, Commands);
    fill(m_numeric, Numeric);
}

void path_tokenizer::set_path_str(const char* str)
{
    m_path = str != nullptr ? str : "";
    m_last_command = 0;
    m_last_number = 0.0;
    m_number_read = false;
    m_command_read = false;
}

bool path_tokenizer::next()
{
    m_number_read = false;
    m_command_read = false;
    while (*m_path != 0 && !is_command(static_cast<unsigned char>(*m_path)) &&
           !is_numeric(static_cast<unsigned char>(*m_path))) {
        if (!is_separator(static_cast<unsigned char>(*m_path)))
            throw exception(std::string("path_tokenizer::next : Invalid Character ") + *m_path);
        ++m_path;
    }
    if (*m_path == 0)
        return false;
    if (is_command(static_cast<unsigned char>(*m_path))) {
        // A sign begins a number, not a command.
        if (*m_path != '-' && *m_path != '+') {
            m_last_command = *m_path++;
            m_command_read = true;
            while (*m_path != 0 && is_separator(static_cast<unsigned char>(*m_path)))
                ++m_path;
            if (*m_path == 0)
                return true;
            if (is_command(static_cast<unsigned char>(*m_path)) && *m_path != '-' && *m_path != '+')
                return true;
        }
    }
    return parse_number();
}

bool path_tokenizer::parse_number()
{
    // The run of characters a number can be made of bounds the scan; the number is its
    // longest prefix that reads as one, so "1.5.5" gives 1.5 and then .5.
    const char* end = m_path;
    while (*end != 0 && (is_numeric(static_cast<unsigned char>(*end)) || *end == '-' || *end == '+'))
        ++end;
    double value = 0.0;
    const char* after = scan_number(m_path, end, value);
    if (after == m_path) {
        // A point, sign or exponent letter that begins no number.
        throw exception(std::string("path_tokenizer::next : Invalid Character ") + *m_path);
    }
    m_path = after;
    m_last_number = value;
    m_number_read = true;
    return true;
}

double path_tokenizer::next(char cmd)
{
    if (!next())
        throw exception("parse_path: Unexpected end of path");
    // The same letter again starts a new command as well: "L 10 L 5 5" lacks the first y.
    if (last_command() != cmd || m_command_read)
        throw exception(std::string("parse_path: Command ") + cmd + ": bad or missing parameters");
    return last_number();
}

double path_tokenizer::next_flag(char cmd)
{
    m_number_read = false;
    m_command_read = false;
    while (*m_path != 0 && is_separator(static_cast<unsigned char>(*m_path)))
        ++m_path;
    if (*m_path == 0)
        throw exception("parse_path: Unexpected end of path");
    if (*m_path != '0' && *m_path != '1')
        throw exception(std::string("parse_path: Command ") + cmd + ": bad or missing parameters");
    m_last_number = *m_path++ == '1' ? 1.0 : 0.0;
    m_number_read = true;
    return m_last_number;
}

} // namespace agg::svg
