#include "drag/docking_dragframe.h"

#include "docked/docking_caption.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "layout/docking_types.h"
#include "tree/docking_panel.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace docking {

namespace wxk = kelm::gui::wx;

namespace {

// The smallest caption a drag shows, in device-independent pixels.
constexpr int MinCaptionWidth = 150;
constexpr int MinCaptionHeight = 20;
// Two pixels more each way than the image: a one-pixel margin for the simple border.
constexpr int ImageFrameBorder = 2;

wxPoint screenPositionOf(const wxWindow* window)
{
    return window != nullptr ? window->GetScreenPosition() : wxDefaultPosition;
}

void makeTranslucent(wxFrame& frame)
{
    // Without a compositing window manager the frame is simply opaque.
    if (frame.CanSetTransparent())
        frame.SetTransparent(DragFrameAlpha);
}

} // namespace

DragFrame::DragFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, screenPositionOf(parent), wxDefaultSize,
              wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, L"DragFrame"),
      m_sizer(new wxBoxSizer(wxHORIZONTAL))
{
    SetSizer(m_sizer);
}

void DragFrame::setContent(wxWindow* window)
{
    if (m_content != nullptr && m_content != window) {
        m_sizer->Detach(m_content);
        m_content->Destroy();
    }
    m_content = window;
    if (window == nullptr)
        return;
    window->Reparent(this);
    SetMinSize(window->GetSize());
    if (m_sizer->GetItem(window) == nullptr)
        m_sizer->Add(window, 1, wxEXPAND);
    window->Show();
    Layout();
    Refresh();
}

DragFrame* makeCaptionDragFrame(wxWindow* parent, const kelm::String& title, const kelm::gui::wx::Icon& icon)
{
    auto* frame = new DragFrame(parent);   // top-level: the caller destroys it
    auto* caption = new DockCaption(frame, title, nullptr);
    caption->setIcon(icon);
    caption->SetBackgroundColour(wxk::systemColour(wxSYS_COLOUR_BTNSHADOW));
    // The caption's own minimum holds its text height; the drag's minimum comes on top.
    const wxSize least = wxk::dpiScaleSize(caption, wxSize(MinCaptionWidth, MinCaptionHeight));
    const wxSize own = caption->GetMinSize();
    caption->SetMinSize(wxSize(std::max(own.x, least.x), std::max(own.y, least.y)));
    caption->fitWidthToTitle();
    const wxSize minimum = caption->GetMinSize();
    if (caption->GetMaxHeight() != wxDefaultCoord && caption->GetMaxHeight() < minimum.y)
        caption->SetMaxSize(wxSize(caption->GetMaxWidth(), minimum.y));
    caption->SetSize(minimum);
    frame->setContent(caption);
    frame->SetClientSize(minimum);
    makeTranslucent(*frame);
    return frame;
}

DragFrame* makeImageDragFrame(wxWindow* parent, const kelm::gui::wx::Icon& icon)
{
    auto* frame = new DragFrame(parent);   // top-level: the caller destroys it
    auto* image = new wxk::ImageWidget(frame, icon);
    // An empty icon leaves the widget without a minimum: nothing to show but the border.
    const wxSize minimum = image->bitmap().IsOk() ? image->GetMinSize() : wxSize(0, 0);
    image->SetSize(minimum);
    frame->setContent(image);
    frame->SetSize(minimum + wxSize(ImageFrameBorder, ImageFrameBorder));
    makeTranslucent(*frame);
    return frame;
}

// Declared with the panel, which cannot see the caption; defined here above both.
DragFrame* DockPanel::makeCaptionDragFrame(const kelm::String& title, const kelm::gui::wx::Icon& icon)
{
    return docking::makeCaptionDragFrame(hostWindow(), title, icon);
}

} // namespace docking
