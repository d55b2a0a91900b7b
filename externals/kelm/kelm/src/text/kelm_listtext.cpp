#include "text/kelm_listtext.h"

namespace kelm {

namespace {

constexpr wchar_t Quote = L'"';

bool needsQuotes(const String& text, const String& separator)
{
    return text.find(Quote) != String::npos || (!separator.empty() && text.find(separator) != String::npos);
}

} // namespace

void appendListItem(String& list, const String& text, const String& separator)
{
    if (!list.empty())
        list += separator;
    if (!needsQuotes(text, separator)) {
        list += text;
        return;
    }
    list += Quote;
    for (const wchar_t c : text) {
        if (c == Quote)
            list += Quote;
        list += c;
    }
    list += Quote;
}

} // namespace kelm
