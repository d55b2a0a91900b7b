// The windows of one docked window in tab order, with the one shown (active) and a signal for
// each change of it. Knows no window: descriptors may have none.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_archive.h"
#include "layout/docking_types.h"
#include "windows/docking_windowinfo.h"

#include <cstddef>
#include <vector>

class wxWindow;

namespace docking {

class DockedWindowList
{
public:
    using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

    DockedWindowList() = default;
    DockedWindowList(const DockedWindowList&) = delete;
    DockedWindowList& operator=(const DockedWindowList&) = delete;

    // Appends and activates.
    void add(const InfoPtr& info);
    // Removes every occurrence; when it was active, its next shown window becomes active.
    void remove(const InfoPtr& info);
    // Marks a listed window hidden and activates its next shown window.
    void hide(const InfoPtr& info);
    bool activate(const InfoPtr& info);
    // The first entry whose target's window is window.
    bool activateWindow(const wxWindow* window);
    // Clears the hidden mark; a new active window is announced (previous, now).
    void setActive(const InfoPtr& info);
    // The first shown window after info, else the last shown one before it, else null.
    InfoPtr nextShown(const InfoPtr& info) const;
    std::size_t shownCount() const;
    bool noneShown() const { return shownCount() == 0; }
    // Unhides everything, appends to other what it lacks, gives other this active window when
    // it had none, and empties this list.
    void moveAllTo(DockedWindowList& other);
    // min, max and best of both axes from the windows (-1 on an axis where none says).
    void sizeHints(DockSizeInfo& out) const;
    // The window list form inside the docked window's element; reading makes windows under
    // parent and drops descriptors whose window did not come back.
    void serialize(kelm::Archive& archive, wxWindow* parent = nullptr);
    // Empties the list without announcing anything.
    void clear();

    const std::vector<InfoPtr>& windows() const noexcept { return m_windows; }
    const InfoPtr& active() const noexcept { return m_active; }
    bool contains(const InfoPtr& info) const;
    bool empty() const noexcept { return m_windows.empty(); }

    // Shared: copies of the handle reach the same slots.
    kelm::Signal<DockedWindowInfo*, DockedWindowInfo*> activeChanged;

private:
    std::vector<InfoPtr> m_windows;
    InfoPtr m_active;
};

} // namespace docking
