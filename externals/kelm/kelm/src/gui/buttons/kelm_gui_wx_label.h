// Static display widgets: the label of every form and dialog (paints itself, may re-wrap to
// its width and lay its window out again, may draw through a back buffer), the section
// heading with a line after its text, a panel showing one icon, and an icon with a label
// that report clicks.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/generic/stattextg.h>

#include <memory>

class wxBoxSizer;

namespace kelm::gui::wx {

// What a label posts to itself to lay its window out once the current resize is over.
class UpdateLayoutEvent : public wxEvent
{
public:
    UpdateLayoutEvent();
    wxEvent* Clone() const override { return new UpdateLayoutEvent(*this); }
};
wxDECLARE_EVENT(EVT_KELM_UPDATE_LAYOUT, UpdateLayoutEvent);

class Label : public wxGenericStaticText, public GuardedObject
{
public:
    Label(wxWindow* parent, const String& text, long style = 0);
    ~Label() override;

    // Re-wraps the text to the width on every resize.
    void setAutoWrap(bool on) noexcept { autoWrap = on; }
    // Paints through a bitmap that is redrawn only after the size or the text changed.
    void enableBackBuffer();

    void SetLabel(const wxString& text) override;
    bool Enable(bool enable = true) override;
    bool SetFont(const wxFont& font) override;

    // Posts one UpdateLayoutEvent until it is handled.
    void layoutLater();
    // Paints the label (and the divider) into dc.
    void paint(wxDC& dc);

    // The full text last given, never the wrapped form.
    const String& fullText() const noexcept { return text; }
    bool isLayoutPending() const noexcept { return layoutPending; }
    bool hasDivider() const noexcept { return divider; }
    // How often the back buffer was drawn.
    unsigned bufferDraws() const noexcept { return m_bufferDraws; }

protected:
    wxSize DoGetBestSize() const override { return wxControl::DoGetBestSize(); }
    void DoSetSize(int x, int y, int width, int height, int flags) override;
    void onPaint(wxPaintEvent& event);
    void onUpdateLayout(UpdateLayoutEvent& event);
    void drawDivider(wxDC& dc, int width, int height);
    void drawText(wxDC& dc, const wxColour& colour, int width, int height);

    struct BackBuffer
    {
        wxWindow* owner = nullptr;
        wxBitmap bitmap;
        wxSize size;   // the bitmap's, as made (drawing into it may change what it reports)
    };

    bool autoWrap = false;
    bool wrapping = false;
    bool layoutPending = false;
    String text;
    bool dirty = true;
    std::unique_ptr<BackBuffer> backBuffer;
    bool divider = false;

private:
    unsigned m_bufferDraws = 0;
    // The last wrap: layouts resize many times at one width, and wrapping a long text is slow.
    int m_wrapWidth = -1;
    int m_wrapHeight = 0;
    String m_wrappedText;
};

// A label followed by a horizontal line: a section heading.
class LabelDivider : public Label
{
public:
    LabelDivider(wxWindow* parent, const String& text);
};

// Clears the alignment bits (centred horizontally, right, centred vertically) of window's
// style and sets alignment, frozen meanwhile.
void setTextAlignment(wxWindow* window, long alignment);

class ImageWidget : public Panel
{
public:
    ImageWidget(wxWindow* parent, const Icon& icon);

    void setIcon(const Icon& icon);
    const Icon& icon() const noexcept { return m_icon; }
    const wxBitmap& bitmap() const noexcept { return m_bitmap; }

protected:
    void onPaint(wxPaintEvent& event) override;

private:
    void updateBitmap();

    Icon m_icon;
    wxBitmap m_bitmap;
};

class IconLabel : public Panel
{
public:
    IconLabel(wxWindow* parent, const Icon& icon, const String& text);
    ~IconLabel() override;

    // A left press on the panel, its image or its label.
    Signal<> clicked;

    // The panel's colour, passed on to the label and the image; always true.
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    // The panel's font, then the label's; the image keeps its own. False when the panel
    // refuses the font, else the label's answer.
    bool SetFont(const wxFont& font) override;

    ImageWidget* image() const noexcept { return m_image; }
    Label* label() const noexcept { return m_label; }

private:
    void onLeftDown(wxMouseEvent& event);

    ImageWidget* m_image;
    Label* m_label;
    wxBoxSizer* m_sizer;
};

} // namespace kelm::gui::wx
