// The name table of an enumeration: the names that combo boxes list and that text archives
// write and read. Each enumeration E has one process-wide table, created on first use and
// filled by fillEnumNames(EnumNameTable<E>&), a function written for E next to it (found by
// argument-dependent lookup). Names compare without regard to case.
#pragma once

#include "base/kelm_string.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelm {

// UTF-16 units compared after folding letters to lower case: the order of the code units, not
// of a language; a prefix sorts first.
struct EnumNameLess
{
    bool operator()(const String& a, const String& b) const
    {
        const auto fold = [](wchar_t unit) { return std::towlower(static_cast<std::wint_t>(unit)); };
        const std::wstring left = a.ToStdWstring();
        const std::wstring right = b.ToStdWstring();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                            [&fold](wchar_t l, wchar_t r) { return fold(l) < fold(r); });
    }
};

template <class E>
class EnumNameTable
{
public:
    // The table, created and filled by fillEnumNames on first use. A fill step that added no
    // name runs again at the next call. Tables that hold names are only read after their
    // one-time creation, so archives on several threads may ask at once.
    static EnumNameTable& instance()
    {
        bool filledNow = false;
        static EnumNameTable table = [&filledNow] {
            EnumNameTable filled;
            fillEnumNames(filled);
            filledNow = true;
            return filled;
        }();
        if (!filledNow && table.m_byName.empty())
            fillEnumNames(table);
        return table;
    }

    // For fill steps: the value of a name the table does not know.
    void setDefaultValue(E value) { m_defaultValue = value; }
    // For fill steps: the first value added under a name keeps it; the last name added for a
    // value is its name.
    void add(E value, const String& name)
    {
        m_byName.emplace(name, value);
        m_byValue[value] = name;
        m_entries.emplace_back(name, value);
    }

    // The value's name, or the empty text.
    String nameOf(E value) const
    {
        const auto found = m_byValue.find(value);
        return found == m_byValue.end() ? String() : found->second;
    }
    // The value of the name, compared without regard to case, or the default value.
    E valueOf(const String& name) const { return find(name).value_or(m_defaultValue); }
    // The same into value; whether the table knows the name.
    bool valueOf(const String& name, E& value) const
    {
        const std::optional<E> found = find(name);
        value = found.value_or(m_defaultValue);
        return found.has_value();
    }
    // The value of the name, or nothing when the table does not know it.
    std::optional<E> find(const String& name) const
    {
        const auto found = m_byName.find(name);
        return found == m_byName.end() ? std::nullopt : std::optional<E>(found->second);
    }

    E defaultValue() const noexcept { return m_defaultValue; }
    // Names in the table's order (ascending, without regard to case), as combo boxes list them.
    const std::map<String, E, EnumNameLess>& byName() const noexcept { return m_byName; }
    // (name, value) in the order added.
    const std::vector<std::pair<String, E>>& entries() const noexcept { return m_entries; }

private:
    EnumNameTable() = default;

    E m_defaultValue{};
    std::map<String, E, EnumNameLess> m_byName;
    std::map<E, String> m_byValue;
    std::vector<std::pair<String, E>> m_entries;
};

} // namespace kelm
