// The observer list of a colour or gradient source: newest first, an observer listed once per
// subscription, removal taking every entry of an observer. Notification tolerates what an
// observer may do meanwhile: unsubscribe itself or others (their entries are emptied and
// skipped), subscribe new ones (not called in this round), or destroy the source. A null
// observer is never listed, so removing it removes nothing (not the emptied entries).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kelm::gui::wx {

template <class Observer>
class ObserverList
{
public:
    ObserverList() = default;
    // A copy of a source is a new source: nobody follows it yet.
    ObserverList(const ObserverList&) noexcept {}
    ObserverList& operator=(const ObserverList&) noexcept { return *this; }
    ~ObserverList()
    {
        for (Round* round = m_round; round != nullptr; round = round->outer)
            round->listGone = true;
    }

    // False for null, which is not listed.
    bool add(Observer* observer)
    {
        if (observer == nullptr)
            return false;
        m_entries.push_back(observer);
        return true;
    }

    // The number of entries removed.
    std::size_t remove(const Observer* observer)
    {
        std::size_t removed = 0;
        if (observer == nullptr)
            return removed;
        for (Observer*& entry : m_entries)
            if (entry == observer) {
                entry = nullptr;
                ++removed;
            }
        if (removed > 0 && m_round == nullptr)
            std::erase(m_entries, nullptr);
        return removed;
    }

    bool empty() const noexcept
    {
        return std::none_of(m_entries.begin(), m_entries.end(), [](const Observer* o) { return o != nullptr; });
    }
    std::size_t count(const Observer* observer) const noexcept
    {
        return static_cast<std::size_t>(std::count(m_entries.begin(), m_entries.end(), observer));
    }

    // Calls call(observer) on each entry, newest first.
    template <class Call>
    void notify(Call call)
    {
        Round round(*this);
        for (std::size_t i = m_entries.size(); i-- > 0;) {
            Observer* const observer = m_entries[i];
            if (observer == nullptr)
                continue;
            call(observer);
            if (round.listGone)
                return;
            // Entries removed meanwhile were only emptied, so i still names the next one.
        }
    }

private:
    // One notification in progress; the outermost one drops the emptied entries when it ends,
    // also when an observer throws.
    struct Round
    {
        explicit Round(ObserverList& list) : list(list), outer(list.m_round) { list.m_round = this; }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
        ~Round()
        {
            if (listGone)
                return;
            list.m_round = outer;
            if (outer == nullptr)
                std::erase(list.m_entries, nullptr);
        }

        ObserverList& list;
        Round* outer;
        bool listGone = false;
    };

    std::vector<Observer*> m_entries;   // oldest first
    Round* m_round = nullptr;           // innermost notification in progress
};

} // namespace kelm::gui::wx
