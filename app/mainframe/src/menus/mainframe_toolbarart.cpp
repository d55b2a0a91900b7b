#include "menus/mainframe_toolbarart.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <memory>

namespace {

namespace gui = kelm::gui::wx;

constexpr double HighlightTowardText = 0.05;
constexpr double HotCheckedTowardChecked = 0.7;
constexpr double HotCheckedTowardWhite = 0.2;

} // namespace

wxColour customToolHighlight(int state, bool sticky, const wxColour& highlight, const wxColour& checked)
{
    if ((state & (gui::ToolStatePressed | gui::ToolStateDisabled)) != 0)
        return highlight;
    const bool isChecked = (state & gui::ToolStateChecked) != 0;
    if (!isChecked)
        return highlight;
    const bool hot = sticky || (state & gui::ToolStateHover) != 0;
    if (!hot)
        return checked;
    return gui::BlendColour(gui::BlendColour(highlight, checked, HotCheckedTowardChecked), *wxWHITE,
                            HotCheckedTowardWhite);
}

CustomToolBarArt::CustomToolBarArt() : m_checkedColour(gui::systemColour(13))
{
    m_highlightColour = gui::BlendColour(gui::systemColour(15), gui::systemColour(18), HighlightTowardText);
}

CustomToolBarArt::~CustomToolBarArt() = default;

wxAuiToolBarArt* CustomToolBarArt::Clone()
{
    return std::make_unique<CustomToolBarArt>(*this).release();
}

wxColour CustomToolBarArt::buttonHighlight(const wxAuiToolBarItem& item) const
{
    return customToolHighlight(item.GetState(), item.IsSticky(), m_highlightColour, m_checkedColour);
}

void CustomToolBarArt::DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    // The toolkit art's own DrawButton would choose the colour again from its own checked
    // colour: its plain drawing paints the highlight as it is.
    struct Restore
    {
        wxColour& highlight;
        const wxColour saved;
        ~Restore() { highlight = saved; }
    } restore{m_highlightColour, m_highlightColour};
    m_highlightColour = buttonHighlight(item);
    drawToolButton(dc, window, item, rect);
}
