/*
 * Ties a swatch, a text field and a button to one colour that can follow a source. Typed text, a
 * chosen completion, the dialog's result and setColour all end in applyColour, which stores the
 * colour, puts it on the recent list, refreshes the display and emits colourChanged last. A
 * listener may destroy the picker during that signal, so code that goes on afterwards holds a
 * guarded pointer and tests it first. When a followed source changes, the observer only repaints.
 */
#include "gui/colours/kelm_gui_wx_colourpicker.h"

#include "base/kelm_stringarg.h"
#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/colours/kelm_gui_colourpickerlogic.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/colours/kelm_gui_wx_colourpickerdialog.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr int WindowColour = 5;   // the system's window background
constexpr long TextStyle = wxBORDER_NONE | wxTE_PROCESS_TAB | wxWANTS_CHARS;

// One size shared by all pickers of the process; -1 in either direction means that none is
// remembered yet.
wxSize& lastDialogSize()
{
    static wxSize size(-1, -1);
    return size;
}

bool isSetColour(const SmartColour& colour)
{
    return colour.source() != invalidColourSource();
}

// Red goes into the lowest byte and alpha into the highest: bytes 0x11, 0x22, 0x33, 0x44 give
// 0x44332211. The casts come before the shifts so that an alpha of 128 or more is not shifted into
// the sign bit of an int.
std::uint32_t packRgba(const Rgba& colour)
{
    return static_cast<std::uint32_t>(colour.red) | static_cast<std::uint32_t>(colour.green) << 8 |
           static_cast<std::uint32_t>(colour.blue) << 16 | static_cast<std::uint32_t>(colour.alpha) << 24;
}

} // namespace

void ColourPicker::Watch::colourChanged(IColourSource* source)
{
    // Qualified because in the picker the plain name colourChanged is the signal. That signal is
    // not emitted here: the picker still follows the same source, only its value is new.
    m_picker.Panel::colourChanged(source);
    m_picker.repaint();
}

ColourPicker::ColourPicker(wxWindow* parent, long style) : Panel(parent, style | wxTAB_TRAVERSAL)
{
    setBackgroundColour(SmartColour(WindowColour));

    m_model = RefCountedGuardedPtr<ColourModel>(new ColourModel);
    m_swatch = new Panel(this, wxBORDER_NONE);
    m_swatch->setInheritColours(true);
    m_text = new TextEdit(this, String(), TextStyle);
    m_button = new Button(this, String(L"..."));

    // All sizes follow the font height: with h = 16 the swatch and the button are 18 by 18 and the
    // picker starts at 220 by 22.
    const int h = defaultGuiFontHeight();
    const wxSize square(h + 2, h + 2);
    m_swatch->SetMinSize(square);
    m_swatch->SetSize(square);
    m_button->SetMinSize(square);
    m_button->SetSize(square);
    m_text->SetMinSize(wxSize(-1, h + 2));
    SetSize(wxSize(10 * (h + 6), h + 6));

    m_swatch->setPaintHandler(this, &ColourPicker::paintSwatch);
    m_swatch->Refresh();

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_swatch, 0, wxEXPAND | wxALL, 1);
    row->Add(m_text, 1, wxEXPAND | wxTOP | wxRIGHT, 1);
    row->Add(m_button, 0, wxEXPAND, 0);
    SetSizer(row);

    m_completion = std::make_unique<AutoCompleteHandler>(m_text);
    m_completion->accepted.connect(this, &ColourPicker::onCompletionChosen);
    m_completionModel = RefCountedGuardedPtr<ColourModelAutoComplete>(new ColourModelAutoComplete);
    m_completion->setModel(m_completionModel.get());
    // The renderer holds its own reference: the popup may draw while the picker goes.
    const RefCountedGuardedPtr<ColourModelAutoComplete> rows = m_completionModel;
    m_completion->setRenderer(GridCellRendererPtr(
        new ColourGridCellRenderer([rows](GridCellRenderInfo& info, std::uint32_t& rgba, bool* show) {
            // info.row counts the rows of the popup's grid, which leaves out excluded entries, so
            // it is mapped back to a row of the flat model before the colour is looked up.
            const SmartColour colour = rows->colourAt(info.grid->rootIndexOf(info.row, 0).row());
            *show = isSetColour(colour);
            rgba = packRgba(colour.colour());
        })));
    m_completion->setExcludeFilter(this, &ColourPicker::excludeRow);

    m_text->editingFinished.connect(this, &ColourPicker::onTextCommitted);
    m_text->textEdited.connect(this, &ColourPicker::onTextEdited);
    // The field and the picker share one key handler, so the keys act alike whichever of the two
    // has the focus.
    m_text->Bind(wxEVT_KEY_DOWN, &ColourPicker::onKeyDown, this);
    Bind(wxEVT_KEY_DOWN, &ColourPicker::onKeyDown, this);
    m_text->Bind(wxEVT_MOUSEWHEEL, &ColourPicker::onWheel, this);
    m_button->clicked.connect(this, &ColourPicker::openDialog);

    // Registered last, since a notification repaints the swatch, which must exist by then; the
    // destructor removes it first.
    m_colour.addObserver(&m_watch);
}

ColourPicker::~ColourPicker()
{
    m_colour.removeObserver(&m_watch);
    if (m_completion && m_completion->isPopupShown())
        m_completion->hidePopup();
}

ColourModel* ColourPicker::colourModel() const
{
    return m_model.get();
}

ColourModelAutoComplete* ColourPicker::completionModel() const
{
    return m_completionModel.get();
}

wxSize ColourPicker::rememberedDialogSize()
{
    return lastDialogSize();
}

void ColourPicker::setRememberedDialogSize(const wxSize& size)
{
    lastDialogSize() = size;
}

// Counts as a pick: a colour that differs from the current one enters the recent list and emits
// colourChanged.
void ColourPicker::setColour(const SmartColour& colour)
{
    const GuardedPtr<ColourPicker> self(this);
    applyColour(colour);
    if (!self)
        return;
    // Done outside applyColour, which returns early for an equal colour; the default is thus taken
    // over in that case too.
    m_colour.copyDefaultFrom(colour);
    m_text->SelectAll();
}

void ColourPicker::applyColour(const SmartColour& colour)
{
    const SmartColour picked = pickedColour(colour);
    // With nothing to change, the text is still rewritten, which discards whatever the user typed;
    // neither the recent list nor the listeners hear of it.
    if (picked == m_colour) {
        updateText();
        repaint();
        return;
    }
    m_colour.assign(picked);
    if (ColourModel* model = m_model.get())
        model->addRecent(picked);
    updateText();
    repaint();
    // Must stay last: a listener may destroy the picker, and no member may be touched after that.
    colourChanged.emit(m_colour);
}

void ColourPicker::setHexText()
{
    if (m_hexText)
        return;
    m_hexText = true;
    updateText();
}

void ColourPicker::setText(const String& text)
{
    m_text->setValue(text);
}

void ColourPicker::updateText()
{
    setText(colourPickerText(m_colour, m_hexText));
}

void ColourPicker::repaint()
{
    m_swatch->Refresh();
    Refresh();
}

void ColourPicker::SetToolTip(const wxString& tip)
{
    Panel::SetToolTip(tip);
    // The children cover the panel, and the pointer over a child shows that child's tip, not the
    // panel's.
    m_text->SetToolTip(tip);
    m_swatch->SetToolTip(tip);
}

void ColourPicker::openDialog()
{
    const String title = m_dialogTitle.empty() ? translate(String(L"Pick Colour")) : m_dialogTitle;
    const GuardedPtr<ColourPicker> self(this);
    // ShowModal runs an event loop in which the picker can be destroyed, and the dialog, its
    // child, with it. Both are therefore tested afterwards.
    const wxWeakRef<ColourPickerDialog> dialog(new ColourPickerDialog(this, title));
    dialog->setColour(m_colour);
    const wxSize remembered = lastDialogSize();
    if (remembered.x != -1 && remembered.y != -1) {
        dialog->SetSize(remembered);
        dialog->centreOver(this);
    }
    const int result = dialog->ShowModal();
    if (self && dialog && result == Dialog::OkId) {
        // Read before applyColour, whose listeners may destroy the picker and the dialog. Storing
        // it afterwards is still fine because the remembered size belongs to neither. Only OK
        // updates it.
        const wxSize size = dialog->GetSize();
        applyColour(dialog->colour());
        lastDialogSize() = size;
    }
    if (dialog)
        dialog->Destroy();
}

void ColourPicker::paintSwatch(void* context, wxDC& dc)
{
    auto* picker = static_cast<ColourPicker*>(context);
    const wxSize size = picker->m_swatch->GetClientSize();
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    // An unset colour leaves just the black outline, with the background showing through.
    if (isSetColour(picker->m_colour))
        dc.SetBrush(wxBrush(rgbaToColour(picker->m_colour.colour()), wxBRUSHSTYLE_SOLID));
    else
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

bool ColourPicker::excludeRow(void* context, const ModelIndex& index)
{
    // The flat rows carry no group: the test is the flat model's own. Its Recent part repeats
    // colours that follow under their own groups.
    const auto* picker = static_cast<const ColourPicker*>(context);
    const ColourModelAutoComplete* rows = picker->m_completionModel.get();
    // True keeps the row out of the popup. With three recent colours, rows 0 to 2 are left out and
    // the list starts at row 3.
    return rows != nullptr && rows->isRecentRow(index.row());
}

void ColourPicker::onKeyDown(wxKeyEvent& event)
{
    const bool popupShown = m_completion && m_completion->isPopupShown();
    switch (colourPickerKey(event.GetKeyCode(), event.AltDown(), popupShown, m_tabNavigation)) {
    case ColourPickerKey::Revert: {
        const GuardedPtr<ColourPicker> self(this);
        if (popupShown)
            m_completion->hidePopup();
        // Applying the picker's own colour brings its text back in place of an unfinished edit.
        applyColour(m_colour);
        if (self)
            m_text->SelectAll();
        return;
    }
    case ColourPickerKey::ToPopup:
        m_completion->onKeyDown(event);
        return;
    case ColourPickerKey::OpenDialog:
        // Nothing of the picker may be used after this call, as it may be gone when the dialog
        // closes.
        openDialog();
        return;
    case ColourPickerKey::Consume:
        return;
    case ColourPickerKey::PassTab:
        event.Skip();
        // Exactly one level up: a copy that goes no further, so that a parent that skips it
        // too does not move the focus a second time further up.
        if (wxWindow* parent = GetParent()) {
            wxKeyEvent passed(event);
            passed.StopPropagation();
            parent->GetEventHandler()->ProcessEvent(passed);
        }
        return;
    case ColourPickerKey::Skip:
        event.Skip();
        return;
    }
}

void ColourPicker::onTextEdited(const String& text)
{
    // Saved before the update, because opening the popup can disturb the focus and the caret; both
    // are restored so that typing continues in the same place.
    const long caret = m_text->GetInsertionPoint();
    const GuardedPtr<TextEdit> edit(m_text);
    m_completion->update(text, GetScreenRect(), 0);
    if (!edit)
        return;
    m_text->SetFocus();
    m_text->SetInsertionPoint(caret);
}

void ColourPicker::onTextCommitted(const String& text)
{
    // The popup opening while the user types is not a commit of the user's.
    if (m_completion && m_completion->isUpdating())
        return;
    // The text the picker shows for its own colour is no edit: read back it need not give the
    // colour (hex text of a colour that follows a source, the name of a source outside every
    // group), and Enter on it must not cut the colour loose from what it follows.
    if (text == colourPickerText(m_colour, m_hexText)) {
        updateText();
        return;
    }
    applyColour(parseSmartColour(text));
}

void ColourPicker::onCompletionChosen(const ModelIndex& index)
{
    const SmartColour colour = m_completionModel->colourAt(index.row());
    // A row that yields an unset colour is ignored, so the picker keeps what it has.
    if (isSetColour(colour))
        applyColour(colour);
}

void ColourPicker::onWheel(wxMouseEvent& event)
{
    // Called before the popup test so that m_wheel takes in every turn, also those made while the
    // list is closed.
    const int lines = wheelLines(m_wheel, event.GetWheelRotation(), event.GetWheelDelta());
    if (!m_completion || !m_completion->isPopupShown()) {
        event.Skip();
        return;
    }
    if (lines != 0)
        if (ModelGrid* list = m_completion->listGrid())
            list->ScrollLines(-lines);
}

} // namespace kelm::gui::wx
