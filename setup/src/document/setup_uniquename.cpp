#include "document/setup_uniquename.h"

#include "document/setup_itemwalk.h"

#include "storage_ids.h"

#include "text/kelm_texthelpers.h"

#include <string_view>
#include <vector>

namespace {

bool isCBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Where strtoul stops reading a base-10 number at the start of text: after blanks, a sign and
// the digits; at the start itself when there are no digits.
std::size_t numberEnd(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isCBlank(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t digits = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at == digits ? 0 : at;
}

// The numbers from 1 that the names of the family use; pos 0 of the result is never free.
std::size_t smallestFree(const std::vector<std::uint64_t>& used)
{
    std::vector<bool> marked(used.size() + 1, false);
    marked[0] = true;
    for (const std::uint64_t number : used) {
        if (number < marked.size())
            marked[static_cast<std::size_t>(number)] = true;
    }
    for (std::size_t position = 0; position < marked.size(); ++position) {
        if (!marked[position])
            return position;
    }
    return marked.size();
}

} // namespace

kelm::String NamePattern::nameFor(std::uint64_t number) const
{
    return kelm::String::fromUtf8(prefix + std::to_string(number) + suffix);
}

kelm::String makeUniqueName(const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId, const NamePattern& pattern)
{
    const kelm::String candidate = pattern.base.empty() ? pattern.nameFor(1) : pattern.base;
    const std::string candidateUtf8 = candidate.toUtf8();
    std::vector<std::uint64_t> used;
    if (start) {
        SetupItemWalk(start, typeId, VID_NAME).run([&](const kelm::RCPtr<SetupItem>& item) {
            std::string name;
            item->getUtf8(VID_NAME, name);
            // The candidate itself is taken; it may also be a numbered member of the family.
            if (name == candidateUtf8)
                used.push_back(0);
            const std::string_view text(name);
            if (!text.starts_with(pattern.prefix))
                return;
            const std::string_view rest = text.substr(pattern.prefix.size());
            const std::size_t end = numberEnd(rest);
            if (rest.substr(end) != pattern.suffix)
                return;
            const std::string digits(rest.substr(0, end));
            used.push_back(kelm::parseUnsigned(kelm::CharRange(digits), 10));
        });
    }
    if (used.empty())
        return candidate;
    return pattern.nameFor(smallestFree(used));
}
