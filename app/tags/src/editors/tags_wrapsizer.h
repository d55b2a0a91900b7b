// A horizontal wrap sizer that drops the spacing at the start of each line and does not stretch
// a line's last item. It lays its items out for the width its parent sizer offers but answers
// that offer as not handled, so the parent keeps the height it first asked for and the lines
// are laid out again at the final width.
#pragma once

#include <wx/wrapsizer.h>

namespace tags {

class WrapSizerWorkaround final : public wxWrapSizer
{
public:
    WrapSizerWorkaround() : wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES) {}

    bool InformFirstDirection(int direction, int size, int availableOtherDir) override
    {
        wxWrapSizer::InformFirstDirection(direction, size, availableOtherDir);
        return false;
    }
};

} // namespace tags
