// The back and forward history of the file browser panel: the folders the user has been in,
// in order, with the one shown now. Any path type that knows whether it is valid and
// compares with == will do; the panel keeps shell paths.
#pragma once

#include <cstddef>
#include <vector>

namespace kelm {

template <class Path>
class BrowseHistory
{
public:
    // Drops the entries after the current one and appends path as the new current entry. An
    // invalid path, or one equal to the current entry, changes nothing: stepping back lands
    // on an entry that is then recorded again, and must not cut the forward entries off.
    // True when the path was added.
    bool record(const Path& path)
    {
        if (!path.isValid())
            return false;
        if (m_current >= 0 && m_entries[index()] == path)
            return false;
        m_entries.resize(static_cast<std::size_t>(m_current + 1));
        m_entries.push_back(path);
        m_current = static_cast<int>(m_entries.size()) - 1;
        return true;
    }

    bool canGoBack() const noexcept { return m_current > 0; }
    bool canGoForward() const noexcept { return m_current >= 0 && m_current + 1 < static_cast<int>(m_entries.size()); }

    // Steps one entry and returns it; null when that step is not possible.
    const Path* back()
    {
        if (!canGoBack())
            return nullptr;
        --m_current;
        return &m_entries[index()];
    }
    const Path* forward()
    {
        if (!canGoForward())
            return nullptr;
        ++m_current;
        return &m_entries[index()];
    }

    // -1 while empty.
    int currentIndex() const noexcept { return m_current; }
    const std::vector<Path>& entries() const noexcept { return m_entries; }

private:
    std::size_t index() const noexcept { return static_cast<std::size_t>(m_current); }

    int m_current = -1;
    std::vector<Path> m_entries;
};

} // namespace kelm
