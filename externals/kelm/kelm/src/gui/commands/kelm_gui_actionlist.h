// The registered actions, sorted by id for a binary search. Of equal ids the one registered
// last comes first, so that it is the one found. Holds pointers it does not own; T is anything
// with an int member id.
#pragma once

#include <algorithm>
#include <vector>

namespace kelm::gui::wx {

template <class T>
class SortedActionList
{
public:
    // Before every entry of an equal id. An entry already held is placed anew, as a fresh
    // registration (its id may have changed since).
    void add(T* item)
    {
        std::erase(m_items, item);
        m_items.insert(lowerBound(item->id), item);
    }

    void remove(T* item) { std::erase(m_items, item); }

    // The entry registered last of the id; null when none has it.
    T* find(int id) const
    {
        const auto at = lowerBound(id);
        return at != m_items.end() && (*at)->id == id ? *at : nullptr;
    }

    const std::vector<T*>& items() const noexcept { return m_items; }

private:
    typename std::vector<T*>::const_iterator lowerBound(int id) const
    {
        return std::lower_bound(m_items.begin(), m_items.end(), id, [](const T* a, int value) { return a->id < value; });
    }

    std::vector<T*> m_items;
};

} // namespace kelm::gui::wx
