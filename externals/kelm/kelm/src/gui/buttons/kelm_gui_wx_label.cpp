#include "gui/buttons/kelm_gui_wx_label.h"

#include "core/kelm_scopedflag.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace kelm::gui::wx {

namespace {

constexpr long AlignmentBits = 0x0F00;
constexpr long ClearedAlignmentBits = 0x0B00;

} // namespace

wxDEFINE_EVENT(EVT_KELM_UPDATE_LAYOUT, UpdateLayoutEvent);

UpdateLayoutEvent::UpdateLayoutEvent() : wxEvent(0, EVT_KELM_UPDATE_LAYOUT) {}

Label::Label(wxWindow* parent, const String& text_, long style)
    : wxGenericStaticText(parent, wxID_ANY, text_, wxDefaultPosition, wxDefaultSize, style,
                          wxASCII_STR(wxStaticTextNameStr)),
      text(text_)
{
    // Bound after the generic control's own painting, so this one runs instead.
    Bind(wxEVT_PAINT, &Label::onPaint, this);
    Bind(EVT_KELM_UPDATE_LAYOUT, &Label::onUpdateLayout, this);
}

Label::~Label() = default;

void Label::enableBackBuffer()
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    backBuffer = std::make_unique<BackBuffer>();
    backBuffer->owner = this;
    dirty = true;
}

void Label::SetLabel(const wxString& label)
{
    if (backBuffer) {
        if (label != GetLabel())
            dirty = true;
        Refresh();
    }
    if (!wrapping) {
        text = label;
        m_wrapWidth = -1;   // shown unwrapped now, whatever was wrapped before
    }
    wxGenericStaticText::SetLabel(label);
}

bool Label::Enable(bool enable)
{
    const bool changed = wxGenericStaticText::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

bool Label::SetFont(const wxFont& font)
{
    m_wrapWidth = -1;   // measured with the old font
    return wxGenericStaticText::SetFont(font);
}

void Label::layoutLater()
{
    if (layoutPending)
        return;
    layoutPending = true;
    InvalidateBestSize();
    GetEventHandler()->AddPendingEvent(UpdateLayoutEvent());
}

void Label::DoSetSize(int x, int y, int width, int height, int flags)
{
    if (autoWrap && !wrapping) {
        const ScopedFlag inWrap(wrapping);
        const int wrapWidth = width != wxDefaultCoord ? width : GetSize().x;
        if (wrapWidth > 0) {
            if (wrapWidth != m_wrapWidth || text != m_wrappedText) {
                wxGenericStaticText::SetLabel(text);
                Wrap(wrapWidth);
                wxClientDC dc(this);
                dc.SetFont(GetFont());
                m_wrapHeight = dc.GetMultiLineTextExtent(GetLabelText()).y;
                m_wrapWidth = wrapWidth;
                m_wrappedText = text;
                SetMinSize(wxSize(wxDefaultCoord, m_wrapHeight));
            }
            const int requested = height != wxDefaultCoord ? height : GetSize().y;
            if (requested < m_wrapHeight)
                layoutLater();
        }
    }
    wxGenericStaticText::DoSetSize(x, y, width, height, flags);
    Refresh();
}

void Label::onUpdateLayout(UpdateLayoutEvent& event)
{
    event.Skip();
    if (autoWrap) {
        wxWindow* window = this;
        while (wxSizer* const holder = window->GetContainingSizer()) {
            wxWindow* const owner = holder->GetContainingWindow();
            if (owner == nullptr || owner == window)
                break;
            window = owner;
        }
        window->Layout();
        window->Refresh();
        window->Update();
    }
    layoutPending = false;
}

void Label::drawText(wxDC& dc, const wxColour& colour, int width, int height)
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(GetLabelText(), wxRect(0, 0, width, height), static_cast<int>(GetWindowStyleFlag() & AlignmentBits));
}

void Label::drawDivider(wxDC& dc, int width, int height)
{
    const wxString shown = GetLabelText();
    int x0 = 0;
    if (!shown.empty()) {
        dc.SetFont(GetFont());
        x0 = dc.GetTextExtent(shown).x + GetCharWidth();
    }
    dc.SetPen(wxPen(systemColour(wxSYS_COLOUR_BTNSHADOW), 1));
    dc.DrawLine(x0, height / 2, width, height / 2);
}

void Label::paint(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;
    if (w <= 0 || h <= 0)
        return;
    if (backBuffer) {
        if (!backBuffer->bitmap.IsOk() || backBuffer->size != size) {
            backBuffer->bitmap = wxBitmap(w, h, 24);
            backBuffer->size = size;
            dirty = true;
        }
        if (dirty) {
            dirty = false;
            ++m_bufferDraws;
            wxMemoryDC memory(backBuffer->bitmap);
            const wxWindow* const parent = GetParent();
            memory.SetBackground(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour()));
            memory.Clear();
            drawText(memory, GetForegroundColour(), w, h);
            if (divider)
                drawDivider(memory, w, h);
        }
        dc.DrawBitmap(backBuffer->bitmap, 0, 0);
        return;
    }
    drawText(dc, IsEnabled() ? GetForegroundColour() : systemColour(wxSYS_COLOUR_GRAYTEXT), w, h);
    if (divider)
        drawDivider(dc, w, h);
}

void Label::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    paint(dc);
}

LabelDivider::LabelDivider(wxWindow* parent, const String& text_) : Label(parent, text_, 0)
{
    divider = true;
}

void setTextAlignment(wxWindow* window, long alignment)
{
    if (window == nullptr)
        return;
    const bool freeze = !window->IsFrozen();
    if (freeze)
        window->Freeze();
    window->SetWindowStyleFlag((window->GetWindowStyleFlag() & ~ClearedAlignmentBits) | alignment);
    if (freeze)
        window->Thaw();
}

// --- ImageWidget. ---

ImageWidget::ImageWidget(wxWindow* parent, const Icon& icon_) : Panel(parent, String(L"kelmpanel"), 0), m_icon(icon_)
{
    Bind(wxEVT_SIZE, [](wxSizeEvent& event) { event.Skip(); });
    updateBitmap();
}

void ImageWidget::setIcon(const Icon& icon_)
{
    m_icon = icon_;
    updateBitmap();
}

void ImageWidget::updateBitmap()
{
    if (m_icon.isEmpty()) {
        m_bitmap = wxBitmap();
    } else {
        m_bitmap = m_icon.bitmapForWindow(this);
        if (m_bitmap.IsOk())
            SetMinSize(m_bitmap.GetSize());
    }
    Refresh();
}

void ImageWidget::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(backgroundColour()));
    dc.Clear();
    if (m_bitmap.IsOk()) {
        const wxSize client = GetClientSize();
        dc.DrawBitmap(m_bitmap, (client.x - m_bitmap.GetWidth()) / 2, (client.y - m_bitmap.GetHeight()) / 2, true);
    }
}

// --- IconLabel. ---

IconLabel::IconLabel(wxWindow* parent, const Icon& icon, const String& text_)
    : Panel(parent, String(L"kelmpanel")),
      m_image(new ImageWidget(this, icon)),
      m_label(new Label(this, text_, 0)),
      m_sizer(new wxBoxSizer(wxHORIZONTAL))
{
    m_sizer->Add(m_image, 0);
    m_sizer->AddSpacer(5);
    m_sizer->Add(m_label, 1, wxALIGN_CENTER_VERTICAL);
    SetSizerAndFit(m_sizer);
    Layout();
    Bind(wxEVT_LEFT_DOWN, &IconLabel::onLeftDown, this);
    m_image->Bind(wxEVT_LEFT_DOWN, &IconLabel::onLeftDown, this);
    m_label->Bind(wxEVT_LEFT_DOWN, &IconLabel::onLeftDown, this);
}

IconLabel::~IconLabel()
{
    clicked.disconnectAll();
}

bool IconLabel::SetBackgroundColour(const wxColour& colour)
{
    Panel::SetBackgroundColour(colour);
    m_label->SetBackgroundColour(colour);
    m_image->SetBackgroundColour(colour);
    return true;
}

bool IconLabel::SetForegroundColour(const wxColour& colour)
{
    Panel::SetForegroundColour(colour);
    m_label->SetForegroundColour(colour);
    m_image->SetForegroundColour(colour);
    return true;
}

bool IconLabel::SetFont(const wxFont& font)
{
    if (!Panel::SetFont(font))
        return false;
    return m_label->SetFont(font);
}

void IconLabel::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    clicked.emit();
}

} // namespace kelm::gui::wx
