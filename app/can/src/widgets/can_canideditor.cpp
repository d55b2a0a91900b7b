/*
 * Hands out one identifier edit again and again as the edited cell moves. editorFor() gives the
 * row its control, and release() ends the editing by hiding that control instead of destroying it.
 * Both rest on weak references, so an edit destroyed along with its grid reads as null and the
 * next call makes a new one.
 */
#include "widgets/can_canideditor.h"

#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <algorithm>

namespace gui = kelm::gui::wx;

long CanIdCellEditor::editStyle(int alignment) noexcept
{
    return wxBORDER_NONE | (alignment == 1 ? wxTE_CENTRE : 0);
}

gui::CanIdEdit* CanIdCellEditor::editorFor(wxWindow* parent, kelm::CanId id, unsigned displayFlags, int alignment)
{
    gui::CanIdEdit* edit = m_kept.get();
    if (edit != nullptr && edit->GetParent() == parent) {
        // Without this, the handlers of the row edited before would still run and receive the new
        // row's identifier.
        edit->canIdChanged.disconnectAll();
        edit->enterPressed.disconnectAll();
        edit->setDisplayFlags(displayFlags);
        edit->setCanId(id);
        edit->Show();
        return edit;
    }
    edit = new gui::CanIdEdit(parent, id, displayFlags, editStyle(alignment));
    // While a kept editor lives under another parent, the new one stays unlisted, so release()
    // returns false for it.
    if (m_kept.get() == nullptr) {
        m_kept = edit;
        m_reusable.erase(std::remove_if(m_reusable.begin(), m_reusable.end(),
                                        [](const wxWeakRef<wxWindow>& window) { return window.get() == nullptr; }),
                         m_reusable.end());
        m_reusable.emplace_back(edit);
    }
    return edit;
}

gui::CanIdEdit* CanIdCellEditor::kept() const
{
    return m_kept.get();
}

std::vector<wxWindow*> CanIdCellEditor::reusableEditors() const
{
    std::vector<wxWindow*> windows;
    for (const auto& window : m_reusable)
        if (window.get() != nullptr)
            windows.push_back(window.get());
    return windows;
}

bool CanIdCellEditor::isReusable(const wxWindow* window) const
{
    return window != nullptr && std::any_of(m_reusable.begin(), m_reusable.end(),
                                            [window](const wxWeakRef<wxWindow>& kept) { return kept.get() == window; });
}

bool CanIdCellEditor::release(wxWindow* window)
{
    if (!isReusable(window))
        return false;
    window->Hide();
    return true;
}
