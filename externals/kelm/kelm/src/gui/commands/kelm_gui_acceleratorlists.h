// The accelerator entries of each window, collected anew by every full pass. Window is only a
// key here: nothing of it is called.
#pragma once

#include <wx/accel.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kelm::gui::wx {

template <class Window>
class AcceleratorLists
{
public:
    // Every list emptied; the windows stay known until finish.
    void begin()
    {
        for (auto& entry : m_lists)
            entry.second.clear();
    }

    void add(Window* window, const wxAcceleratorEntry& entry) { m_lists[window].push_back(entry); }

    // Calls apply(window, entries) for each window whose list has entries, in ascending
    // command order with equal commands in the order added and nothing de-duplicated; a window
    // whose list stayed empty is forgotten without a call, so it keeps the table it had.
    // Returns the number of calls.
    template <class Apply>
    int finish(Apply&& apply)
    {
        int applied = 0;
        for (auto it = m_lists.begin(); it != m_lists.end();) {
            if (it->second.empty()) {
                it = m_lists.erase(it);
                continue;
            }
            std::stable_sort(it->second.begin(), it->second.end(), [](const wxAcceleratorEntry& a, const wxAcceleratorEntry& b) {
                return a.GetCommand() < b.GetCommand();
            });
            apply(it->first, it->second);
            ++applied;
            ++it;
        }
        return applied;
    }

    // The entries of the last finished collection; empty when none.
    std::vector<wxAcceleratorEntry> list(Window* window) const
    {
        const auto found = m_lists.find(window);
        return found == m_lists.end() ? std::vector<wxAcceleratorEntry>() : found->second;
    }

    void forget(Window* window) { m_lists.erase(window); }

private:
    std::unordered_map<Window*, std::vector<wxAcceleratorEntry>> m_lists;
};

} // namespace kelm::gui::wx
