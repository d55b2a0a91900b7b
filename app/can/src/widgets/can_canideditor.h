// The CAN identifier editor of a grid's cells. CanIdEdit is a composite control that is dear
// to make, and a user walks down a column of identifiers: a grid makes one and moves it from
// row to row. The receive, transmit and request grids each keep one of these.
#pragma once

#include "data/kelm_canid.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class CanIdCellEditor
{
public:
    // The style word of the cell's text: centred (wxTE_CENTRE, 0x100) for alignment 1.
    static long editStyle(int alignment) noexcept;

    // The editor for a row of the grid under parent, showing id in displayFlags' form and
    // shown: the kept editor when it lives under the same parent, with every connection of
    // the previous row dropped; otherwise a new borderless one, which is kept (and listed as
    // reusable) when none is kept yet. The caller connects it to the row.
    kelm::gui::wx::CanIdEdit* editorFor(wxWindow* parent, kelm::CanId id, unsigned displayFlags, int alignment);

    // The editor the grid hides rather than destroys when editing ends; null when none lives.
    kelm::gui::wx::CanIdEdit* kept() const;
    // The windows the grid hides rather than destroys; gone ones are left out.
    std::vector<wxWindow*> reusableEditors() const;
    bool isReusable(const wxWindow* window) const;
    // Ends editing of window: a reusable editor is hidden and true returned; any other is left
    // to the caller (false).
    bool release(wxWindow* window);

private:
    wxWeakRef<kelm::gui::wx::CanIdEdit> m_kept;
    std::vector<wxWeakRef<wxWindow>> m_reusable;
};
