/*
 * Joins fields into one line of text by appending to the same string, so a row is built by calling
 * it once per field from left to right.
 */
#include "receive/can_delimitedfield.h"

#include <string>

void appendDelimitedField(kelm::String& line, const kelm::String& field, wchar_t separator)
{
    const std::wstring text = field.toStdWString();
    std::wstring written;
    // With a comma as separator, a"b,c is written as "a""b,c" while abc goes in unchanged.
    if (text.find(separator) != std::wstring::npos || text.find(L'"') != std::wstring::npos) {
        written.reserve(text.size() + 2);
        written += L'"';
        for (wchar_t ch : text) {
            if (ch == L'"')
                written += L'"';
            written += ch;
        }
        written += L'"';
    } else {
        written = text;
    }
    if (!line.empty())
        line += separator;
    line.append(written.c_str(), written.size());
}
