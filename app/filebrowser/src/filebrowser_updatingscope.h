// Marks a grid's own selection changes: the grid's flag is set for the scope and put back
// after it, unless the grid went meanwhile (a slot of its own signals may destroy it).
#pragma once

#include "core/kelm_guardedobject.h"

namespace kelm::gui::wx {

template <class Grid>
class UpdatingScope
{
public:
    UpdatingScope(Grid& grid, bool& flag) : m_grid(&grid), m_flag(flag), m_was(flag) { flag = true; }
    ~UpdatingScope()
    {
        if (m_grid)
            m_flag = m_was;
    }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    GuardedPtr<Grid> m_grid;
    bool& m_flag;   // the grid's: read only while the grid lives
    bool m_was;
};

} // namespace kelm::gui::wx
