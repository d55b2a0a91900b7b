// Tokens of SVG path data: command letters and numbers, over zero-terminated text that the
// caller keeps alive while reading.
#pragma once

#include <bitset>

namespace agg::svg {

class path_tokenizer
{
public:
    path_tokenizer();

    // Starts reading the text (null reads as empty); forgets the last command and number.
    void set_path_str(const char* str);

    // Reads the next command and/or number; false at the end of the text. Separators are
    // skipped, any other character raises "path_tokenizer::next : Invalid Character c".
    bool next();

    // The next number of the command cmd: "parse_path: Unexpected end of path" when nothing
    // more is read, "parse_path: Command cmd: bad or missing parameters" when a command
    // letter (another one or cmd again) stands where a number was expected.
    double next(char cmd);
    // The next flag of the command cmd (an arc's large-arc and sweep flags): one character,
    // "0" or "1", after any separators, with no separator needed after it ("a5 5 0 0110 0"
    // holds the flags 0 and 1, then the end point 10 0). The errors of next(cmd) for the
    // end of the text and for anything else.
    double next_flag(char cmd);

    char last_command() const { return m_last_command; }
    // Numbers after a move repeat it as a line: the reader sets the command they repeat.
    void set_last_command(char cmd) { m_last_command = cmd; }
    double last_number() const { return m_last_number; }
    // Whether the last next() read a number (it may have read a command alone).
    bool number_read() const { return m_number_read; }

private:
    bool is_command(unsigned char c) const { return m_commands.test(c); }
    bool is_numeric(unsigned char c) const { return m_numeric.test(c); }
    bool is_separator(unsigned char c) const { return m_separators.test(c); }
    bool parse_number();

    std::bitset<256> m_separators;
    std::bitset<256> m_commands;
    std::bitset<256> m_numeric;
    const char* m_path = "";
    double m_last_number = 0.0;
    char m_last_command = 0;
    bool m_number_read = false;
    bool m_command_read = false;
};

} // namespace agg::svg
