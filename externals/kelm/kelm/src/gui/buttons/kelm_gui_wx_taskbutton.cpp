/*
 * Lays out and paints a flat button from an icon, a title, a note and a detail line. The
 * constructor measures the texts in the fonts paint uses and fixes the size from them, while paint
 * works out the positions again, so its spacing has to agree with taskButtonSize. The mouse and
 * focus handlers draw nothing themselves: they mark the canvas as out of date, and the canvas
 * calls paint with a bitmap.
 */
#include "gui/buttons/kelm_gui_wx_taskbutton.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/paint/kelm_gui_wx_textstyles.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

} // namespace

TaskButton::TextStyles::TextStyles(wxWindow* window)
    : titleColour(mainInstructionColour()), noteColour(0x00, 0x33, 0x99), detailColour(*wxBLACK)
{
    if (isThemeOne()) {
        noteColour = systemColour(8);
        detailColour = systemColour(8);
    }
    // No theme fonts here: the fallbacks are the fonts.
    titleFont = mainInstructionFont(window, window != nullptr ? window->GetFont() : *wxNORMAL_FONT);
    // wxFont shares its data until one copy is changed, so shrinking this one leaves titleFont as
    // it is.
    noteFont = titleFont;
    if (noteFont.IsOk())
        noteFont.SetPointSize(9);
    detailFont = noteFont;
}

wxBEGIN_EVENT_TABLE(TaskButton, Button)
    EVT_ERASE_BACKGROUND(TaskButton::onEraseBackground)
    EVT_SET_FOCUS(TaskButton::onFocus)
    EVT_KILL_FOCUS(TaskButton::onFocus)
    EVT_MOUSE_EVENTS(TaskButton::onMouse)
wxEND_EVENT_TABLE()

TaskButton::TaskButton(wxWindow* parent, wxWindowID id, const Info& info)
    : Button(parent, String(), wxBORDER_NONE, id), m_styles(parent), m_icon(info.icon), m_title(info.title),
      m_note(info.note), m_detail(info.detail)
{
    TaskButtonMeasures measures;
    const wxBitmap iconBitmap = m_icon.bitmapForWindow(parent);
    if (iconBitmap.IsOk())
        measures.icon = iconBitmap.GetLogicalSize();
    wxScreenDC dc;
    dc.SetFont(m_styles.titleFont);
    measures.title = dc.GetTextExtent(m_title);
    if (!m_note.empty()) {
        measures.hasNote = true;
        dc.SetFont(m_styles.noteFont);
        wxCoord w = 0;
        wxCoord h = 0;
        wxCoord line = 0;
        dc.GetMultiLineTextExtent(m_note, &w, &h, &line);
        measures.note = wxSize(w, h);
        m_noteLineHeight = line;
        m_noteLines = splitNoteLines(m_note);
    }
    // Depends on the font selected last: the note font when there is a note, else the title font.
    // It has to be read before the detail font is selected.
    measures.charHeight = dc.GetCharHeight();
    if (!m_detail.empty()) {
        measures.hasDetail = true;
        dc.SetFont(m_styles.detailFont);
        measures.detail = dc.GetTextExtent(m_detail);
    }
    const wxSize size = taskButtonSize(measures);
    SetMinSize(size);
    SetSize(size);
    // Bound after the base button's handlers, the canvas paints in their place.
    m_canvas.attach(this, [this](wxBitmap& bitmap, const wxSize& area) { paint(bitmap, area); }, {});
}

void TaskButton::paint(wxBitmap& bitmap, const wxSize& requested)
{
    if (!bitmap.IsOk())
        return;
    // Never more pixels than the bitmap holds, whatever size is asked for.
    const wxSize size(std::min(requested.x, bitmap.GetWidth()), std::min(requested.y, bitmap.GetHeight()));
    if (size.x <= 0 || size.y <= 0)
        return;
    const bool focused = wxWindow::FindFocus() == this;
    {
        // The frame goes in before wxMemoryDC selects the bitmap; icon and texts are then drawn
        // over it.
        PixelCanvas pixels(size.x, size.y);
        drawTaskButtonFrame(pixels, taskButtonLook(hovered, focused, isThemeOne()));
        pixels.copyInto(bitmap);
    }
    wxMemoryDC dc(bitmap);
    dc.SetClippingRegion(0, 0, size.x, size.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int p = standardPadding();
    const int g = p;
    dc.SetFont(m_styles.titleFont);
    const wxSize title = dc.GetTextExtent(m_title);
    int x = p;
    const wxBitmap icon = m_icon.bitmapForWindow(this);
    if (icon.IsOk()) {
        const wxSize b = icon.GetLogicalSize();
        // Centres the icon on the middle of the title: with padding 10, a title 20 high and an
        // icon 32 high, its top is at 10 + 10 - 16 = 4.
        dc.DrawBitmap(icon, p, static_cast<int>(title.y * 0.5 + p - b.y * 0.5), true);
        x = g + b.x + p;
    }
    dc.SetTextForeground(m_styles.titleColour);
    dc.DrawText(m_title, x, p);
    // With the same numbers the note starts at 10 + 10 + 20 = 40. Without a note the detail line
    // takes this place.
    int y = p + g + title.y;
    if (!m_note.empty()) {
        dc.SetFont(m_styles.noteFont);
        dc.SetTextForeground(m_styles.noteColour);
        for (const String& line : m_noteLines) {
            dc.DrawText(line, x, y);
            y += m_noteLineHeight;
        }
        y += g;
    }
    if (!m_detail.empty()) {
        dc.SetFont(m_styles.detailFont);
        dc.SetTextForeground(m_styles.detailColour);
        dc.DrawText(m_detail, x, y);
    }
}

void TaskButton::redraw()
{
    m_canvas.invalidateAll();
}

// Leaves out Skip, so the default erasing, which could flicker before the canvas paints, does not
// run.
void TaskButton::onEraseBackground(wxEraseEvent& /*event*/) {}

void TaskButton::onFocus(wxFocusEvent& event)
{
    // paint looks up the focus itself, so gaining and losing it both need no more than a redraw.
    event.Skip();
    redraw();
}

void TaskButton::onMouse(wxMouseEvent& event)
{
    // Lets the other handlers see the event as well. Movement inside the button causes no redraw.
    event.Skip();
    if (event.GetEventType() == wxEVT_ENTER_WINDOW) {
        hovered = true;
        redraw();
    } else if (event.GetEventType() == wxEVT_LEAVE_WINDOW) {
        hovered = false;
        redraw();
    }
}

} // namespace kelm::gui::wx
