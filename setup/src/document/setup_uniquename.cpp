#include "document/setup_uniquename.h"

#include "document/setup_itemwalk.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <map>
#include <optional>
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

// The smallest number from 1 that no name uses, from the numbers in order: the gap after the
// run 1, 2, 3 ... at their start.
template <class Numbers>
std::uint64_t firstGap(const Numbers& used)
{
    std::uint64_t expected = 1;
    for (const auto& entry : used) {
        const std::uint64_t number = entry.first;
        if (number < expected)
            continue;
        if (number != expected)
            break;
        ++expected;
    }
    return expected;
}

} // namespace

kelm::String NamePattern::nameFor(std::uint64_t number) const
{
    return kelm::String::fromUtf8(prefix + std::to_string(number) + suffix);
}

FamilyUse familyUseOf(const NamePattern& pattern, std::string_view candidateUtf8, std::string_view nameUtf8)
{
    FamilyUse use;
    // The candidate itself is taken; it may also be a numbered member of the family.
    if (nameUtf8 == candidateUtf8)
        use.numbers[use.count++] = 0;
    if (!nameUtf8.starts_with(pattern.prefix))
        return use;
    const std::string_view rest = nameUtf8.substr(pattern.prefix.size());
    const std::size_t end = numberEnd(rest);
    if (rest.substr(end) != pattern.suffix)
        return use;
    const std::string digits(rest.substr(0, end));
    use.numbers[use.count++] = kelm::parseUnsigned(kelm::CharRange(digits), 10);
    return use;
}

std::string familyCandidate(const NamePattern& pattern)
{
    return (pattern.base.empty() ? pattern.nameFor(1) : pattern.base).toUtf8();
}

namespace {

// The numbers the names of one family use, from the names one by one, each with its count.
class FamilyNumbers
{
public:
    explicit FamilyNumbers(const NamePattern& pattern)
        : m_pattern(pattern)
        , m_candidate(pattern.base.empty() ? pattern.nameFor(1) : pattern.base)
    {
    }

    void take(SetupItem& item)
    {
        // Converted when first needed: most answers come from the counted families alone.
        if (!m_candidateUtf8)
            m_candidateUtf8 = m_candidate.toUtf8();
        item.getUtf8(VID_NAME, m_name);
        const FamilyUse use = familyUseOf(m_pattern, *m_candidateUtf8, m_name);
        for (std::uint8_t k = 0; k < use.count; ++k)
            ++m_used[use.numbers[k]];
    }

    void merge(const SetupGroupImpl::FamilyCounts& numbers)
    {
        if (numbers.empty())
            return;
        if (m_used.empty() && !m_other) {
            m_other = &numbers;
            return;
        }
        for (const auto& [number, count] : numbers)
            m_used[number] += count;
    }

    // Whether no name taken or merged so far uses a number of the family.
    bool empty() const { return m_used.empty() && !m_other; }

    kelm::String result() const
    {
        // The candidate as given: a trip through UTF-8 would alter a text it cannot carry.
        if (m_used.empty() && !m_other)
            return m_candidate;
        if (m_used.empty())
            return m_pattern.nameFor(firstGap(*m_other));
        if (m_other) {
            std::map<std::uint64_t, std::uint32_t> both = m_used;
            for (const auto& [number, count] : *m_other)
                both[number] += count;
            return m_pattern.nameFor(firstGap(both));
        }
        return m_pattern.nameFor(firstGap(m_used));
    }

private:
    const NamePattern& m_pattern;
    kelm::String m_candidate;
    std::optional<std::string> m_candidateUtf8;
    std::string m_name;
    std::map<std::uint64_t, std::uint32_t> m_used;
    // One group's numbers, read where they are kept while they are the only ones.
    const SetupGroupImpl::FamilyCounts* m_other = nullptr;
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
    // A family of bare numbers would count the items without a name as the name "": those
    // are read one by one.
    const bool counted = !pattern.prefix.empty() || !pattern.suffix.empty();
    SetupGroupRegistry::Groups groups = setup.groupRegistry()->copyOfGroupsOf(typeId);
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&start](const SetupGroupImpl* group) { return !isBelow(*group, start.get()); }),
                 groups.end());
    // Most new names are of a family no item uses yet, whose answer is the candidate: asked
    // first, that takes no count of the family.
    if (counted && numbers.empty()
        && std::none_of(groups.begin(), groups.end(), [&pattern](SetupGroupImpl* group) { return group->familyInUse(pattern); }))
        return numbers.result();
    for (SetupGroupImpl* const group : groups) {
        if (counted) {
            numbers.merge(group->familyNumbers(pattern));
            continue;
        }
        for (std::int32_t index = 0; index < group->size(); ++index) {
            const kelm::RCPtr<SetupItemImpl> item = group->implAt(index);
            if (item && holdsName(*item, typeId))
                numbers.take(*item);
        }
    }
    return numbers.result();
}

bool hasItemNamedOfType(const Setup& setup, const kelm::RCPtr<SetupItem>& start, std::uint16_t typeId,
                        const kelm::String& name)
{
    if (!start || typeId == 0)
        return false;
    // The name index lists an item without a name under the empty name.
    if (name.empty())
        return start->findUtf8(typeId, VID_NAME, "") != nullptr;
    const std::wstring wanted = name.ToStdWstring();
    for (SetupGroupImpl* const group : setup.groupRegistry()->copyOfGroupsOf(typeId)) {
        if (isBelow(*group, start.get()) && group->hasItemNamed(wanted))
            return true;
    }
    return false;
}
