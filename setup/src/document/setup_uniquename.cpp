#include "document/setup_uniquename.h"

#include "document/setup_itemwalk.h"
#include "document/setup_setup.h"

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

namespace {

// The numbers the names of one family use, from the names one by one.
class FamilyNumbers
{
public:
    explicit FamilyNumbers(const NamePattern& pattern)
        : m_pattern(pattern)
        , m_candidate(pattern.base.empty() ? pattern.nameFor(1) : pattern.base)
        , m_candidateUtf8(m_candidate.toUtf8())
    {
    }

    void take(SetupItem& item)
    {
        item.getUtf8(VID_NAME, m_name);
        // The candidate itself is taken; it may also be a numbered member of the family.
        if (m_name == m_candidateUtf8)
            m_used.push_back(0);
        const std::string_view text(m_name);
        if (!text.starts_with(m_pattern.prefix))
            return;
        const std::string_view rest = text.substr(m_pattern.prefix.size());
        const std::size_t end = numberEnd(rest);
        if (rest.substr(end) != m_pattern.suffix)
            return;
        const std::string digits(rest.substr(0, end));
        m_used.push_back(kelm::parseUnsigned(kelm::CharRange(digits), 10));
    }

    kelm::String result() const
    {
        if (m_used.empty())
            return m_candidate;
        return m_pattern.nameFor(smallestFree(m_used));
    }

private:
    const NamePattern& m_pattern;
    kelm::String m_candidate;
    std::string m_candidateUtf8;
    std::string m_name;
    std::vector<std::uint64_t> m_used;
};

bool holdsName(SetupItem& item, std::uint16_t typeId)
{
    return item.isAttached() && item.typeId() == typeId && item.hasValue(VID_NAME);
}

// Whether the walk from start enters the group: each item above it up to start is attached.
bool isBelow(const SetupGroupImpl& group, const SetupItem* start)
{
    kelm::RCPtr<SetupItem> item(group.parent());
    while (item) {
        if (!item->isAttached())
            return false;
        if (item.get() == start)
            return true;
        item = item->parentItem();
    }
    return false;
}

} // namespace

kelm::String makeUniqueName(const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId, const NamePattern& pattern)
{
    FamilyNumbers numbers(pattern);
    if (start)
        SetupItemWalk(start, typeId, VID_NAME).run([&](const kelm::RCPtr<SetupItem>& item) { numbers.take(*item); });
    return numbers.result();
}

kelm::String makeUniqueNameOfType(const Setup& setup, const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId,
                                  const NamePattern& pattern)
{
    if (typeId == 0)
        return makeUniqueName(start, typeId, pattern);
    FamilyNumbers numbers(pattern);
    if (!start)
        return numbers.result();
    if (holdsName(*start, typeId))
        numbers.take(*start);
    for (SetupGroupImpl* const group : setup.groupRegistry()->groupsOf(typeId)) {
        if (!isBelow(*group, start.get()))
            continue;
        for (std::int32_t index = 0; index < group->size(); ++index) {
            const kelm::RCPtr<SetupItemImpl> item = group->implAt(index);
            if (item && holdsName(*item, typeId))
                numbers.take(*item);
        }
    }
    return numbers.result();
}
