#include "sensors/setup_conditionchoices.h"

#include "sensors/setup_sensorsettingslogic.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_enumnames.h"

#include <array>
#include <cstddef>

namespace {

struct ChoiceSource
{
    const wchar_t* name;
    const wchar_t* text;
};

constexpr ChoiceSource Comparators[] = {
    {L"<", L"Less than"},
    {L">", L"Greater than"},
    {L"=", L"Equal to"},
    {L"<>", L"Not equal to"},
    {L"<=", L"Less than or equal to"},
    {L">=", L"Greater than or equal to"},
};
static_assert(std::size(Comparators) == kelm::EID_cid_greater_equal, "one entry for each comparator code from 1");

constexpr ChoiceSource LogicOperators[] = {
    {L"AND", L"True if inputs A AND B are true"},
    {L"OR", L"True if inputs A OR B are true"},
    {L"NOR", L"True if neither inputs A OR B are true"},
    {L"XOR", L"True if only one of inputs A or B are true"},
    {L"NOT", L"True if input is false"},
};
static_assert(std::size(LogicOperators) == static_cast<std::size_t>(ConditionLogic::Not),
              "one entry for each logic code from 1");

// Entry n - 1 holds code n.
template <std::size_t N>
std::array<ChoiceEntry, N> buildTable(const ChoiceSource (&sources)[N])
{
    std::array<ChoiceEntry, N> table;
    for (std::size_t i = 0; i < N; ++i)
        table[i] = {static_cast<std::uint8_t>(i + 1), sources[i].name, kelm::translate(sources[i].text)};
    return table;
}

template <std::size_t N>
const ChoiceEntry* entryOf(const std::array<ChoiceEntry, N>& table, int code)
{
    if (code < 1 || static_cast<std::size_t>(code) > N)
        return nullptr;
    return &table[static_cast<std::size_t>(code - 1)];
}

const auto& comparatorTable()
{
    static const auto table = buildTable(Comparators);
    return table;
}

const auto& logicTable()
{
    static const auto table = buildTable(LogicOperators);
    return table;
}

kelm::String nameOf(const ChoiceEntry* entry)
{
    return entry != nullptr ? entry->name : kelm::String();
}

kelm::String textOf(const ChoiceEntry* entry)
{
    return entry != nullptr ? entry->text : kelm::String();
}

} // namespace

const ChoiceEntry* comparatorEntry(int code)
{
    // Out of range never builds the table: the check comes first.
    if (code < 1 || code > kelm::EID_cid_greater_equal)
        return nullptr;
    return entryOf(comparatorTable(), code);
}

kelm::String comparatorText(int code)
{
    return nameOf(comparatorEntry(code));
}

kelm::String comparatorDescription(int code)
{
    return textOf(comparatorEntry(code));
}

const ChoiceEntry* logicOperatorEntry(int code)
{
    if (code < 1 || code > static_cast<int>(ConditionLogic::Not))
        return nullptr;
    return entryOf(logicTable(), code);
}

kelm::String logicOperatorText(int code)
{
    return nameOf(logicOperatorEntry(code));
}

kelm::String logicOperatorDescription(int code)
{
    return textOf(logicOperatorEntry(code));
}
